// The five resident ID card readers: find, select and read the card, then
// fill the texts and run the reader's photo step.
#include "contactless.h"
#include "exports.h"
#include "pacer.h"
#include "photo_chain.h"

#include <idcard/names.h>
#include <idcard/record.h>

#include <w32/text.h>

#include <cstring>
#include <string>
#include <vector>

using idcard::Field;
using idcard::Spelling;

namespace {

// A failed request is kept apart from later failures because most of the readers give it its own
// return code, and some a message as well.
enum class Read { kOk, kNoCard, kFailed };

// Find, select and read. Another thread's command may run between them:
// each primitive takes the reader lock for its own exchange only.
Read ReadCard(int handle, bool pauses, idcard::IDCardRecord* record) {
  if (PICC_Reader_ID_Request(handle) != 0) return Read::kNoCard;
  // Only PICC_Reader_ReadIDPhotoInfo asks for these pauses; the other readers go straight from one
  // step to the next.
  if (pauses) tdla32::CurrentPacer().Pause(50);
  if (PICC_Reader_ID_Select(handle) != 0) return Read::kFailed;
  if (pauses) tdla32::CurrentPacer().Pause(50);
  // The buffer starts zeroed and is parsed at its full size, so bytes the read does not fill reach
  // the parser as zeros. Only a negative result counts as failure; the count itself is not used.
  std::vector<uint8_t> buffer(tdla32::kRecordBuffer, 0);
  if (tdla32::ReadIdRecord(handle, buffer.data(), buffer.size()) < 0) return Read::kFailed;
  *record = idcard::FromReaderAnswer(buffer.data(), buffer.size());
  return Read::kOk;
}

// A null output means the caller does not want that text. Otherwise text.size() + 1 bytes are
// written, and the caller's buffer must have room for them, since no size is passed. An empty text
// still writes the terminator.
void Put(char* out, const std::string& text) {
  if (!out) return;
  memcpy(out, text.data(), text.size());
  out[text.size()] = 0;
}

// The text goes from UTF-8 (code page 65001) through wide characters to GBK (936), the encoding of
// the other texts. The two characters of the no-card message become four bytes, so message needs
// at least five with the terminator.
std::string Gbk(const char* utf8) { return w32::WideToMultiByte(w32::MultiByteToWide(utf8, 65001), 936); }

void NoCardMessage(char* message) { Put(message, Gbk("无卡")); }

// The texts of the readers that spell sex and nation the plain way.
struct Texts {
  char *name, *sex, *nation, *birth, *address, *idNumber, *authority, *validFrom, *validTo;
};

// Sex and nation are stored as codes and are turned into names here, while the other texts are
// copied as the record's fields. Null members are skipped by Put, which lets a reader leave out
// texts it has no output for or fills itself.
void FillTexts(const idcard::IDCardRecord& r, const Texts& t) {
  Put(t.name, idcard::FieldGbk(r, Field::kName));
  Put(t.sex, idcard::SexName(idcard::SexCode(r), Spelling::kTdla32));
  Put(t.nation, idcard::NationName(idcard::NationCode(r), Spelling::kTdla32));
  Put(t.birth, idcard::FieldGbk(r, Field::kBirth));
  Put(t.address, idcard::FieldGbk(r, Field::kAddress));
  Put(t.idNumber, idcard::FieldGbk(r, Field::kIdNumber));
  Put(t.authority, idcard::FieldGbk(r, Field::kAuthority));
  Put(t.validFrom, idcard::FieldGbk(r, Field::kValidFrom));
  Put(t.validTo, idcard::FieldGbk(r, Field::kValidTo));
}

// The reading sequence of the readers with a message output: 0 with the
// texts filled, -2 (message "无卡") or -4.
int ReadAndFill(int handle, bool pauses, idcard::IDCardRecord* record, const Texts& texts, char* message) {
  // The texts are filled only after a complete read, so on -2 or -4 the caller's text buffers are
  // untouched. With -4 the message is untouched as well.
  switch (ReadCard(handle, pauses, record)) {
    case Read::kNoCard: NoCardMessage(message); return -2;
    case Read::kFailed: return -4;
    case Read::kOk: break;
  }
  FillTexts(*record, texts);
  return 0;
}

}  // namespace

TDLA32_API int PICC_Reader_ReadIDMsg(int handle, char* bitmapPath, char* name, char* sex, char* nation,
                                     char* birth, char* address, char* idNumber, char* authority,
                                     char* validFrom, char* validTo, char* message) {
  idcard::IDCardRecord record;
  int read = ReadAndFill(handle, false, &record, {name, sex, nation, birth, address, idNumber, authority, validFrom, validTo}, message);
  if (read != 0) return read;
  if (!bitmapPath) return 0;
  std::vector<uint8_t> bitmap = tdla32::DecodePhoto(record.photo);
  // An undecodable photo or a file that cannot be written does not change the result, because the
  // texts are already delivered. A caller who needs the picture has to check for the file.
  if (!bitmap.empty()) tdla32::WriteBitmapFile(bitmapPath, bitmap);
  return 0;
}

TDLA32_API int PICC_Reader_ReadIDPhotoInfo(int handle, char* photoText, char* name, char* sex,
                                           char* nation, char* birth, char* address, char* idNumber,
                                           char* authority, char* validFrom, char* validTo,
                                           char* message) {
  idcard::IDCardRecord record;
  int read = ReadAndFill(handle, true, &record, {name, sex, nation, birth, address, idNumber, authority, validFrom, validTo}, message);
  if (read != 0) return read;
  if (!photoText) return 0;
  auto result = tdla32::RunJpegChain(tdla32::DecodePhoto(record.photo), photoText);
  // Only a failed conversion is reported. A kNotJpeg outcome also returns 0 here, whereas
  // ICC_Reader_GetSFZInfo gives it a code of its own.
  return result == tdla32::ChainResult::kConversionFailed ? -1 : 0;
}

TDLA32_API int ICC_Reader_GetSFZInfo(int handle, char* idNumber, char* name, char* sex, char* nation,
                                     char* birth, char* address, char* validTo, char* photoText) {
  idcard::IDCardRecord record;
  // This reader has no message output and folds a missing card and a failed read into one code.
  if (ReadCard(handle, false, &record) != Read::kOk) return -103;
  Put(idNumber, idcard::FieldGbk(record, Field::kIdNumber));
  Put(name, idcard::FieldGbk(record, Field::kName));
  // Sex uses the kSfz spelling, which is why this reader does not go through FillTexts.
  Put(sex, idcard::SexName(idcard::SexCode(record), Spelling::kSfz));
  // The nation output joins two forms: the record's own field, a '#', then the name looked up from
  // the code. Callers that split at '#' depend on this order.
  Put(nation, idcard::FieldGbk(record, Field::kNation) + "#" +
                  idcard::NationName(idcard::NationCode(record), Spelling::kTdla32));
  Put(birth, idcard::FieldGbk(record, Field::kBirth));
  Put(address, idcard::FieldGbk(record, Field::kAddress));
  Put(validTo, idcard::FieldGbk(record, Field::kValidTo));
  if (!photoText) return 0;
  switch (tdla32::RunJpegChain(tdla32::DecodePhoto(record.photo), photoText)) {
    case tdla32::ChainResult::kConversionFailed: return -104;
    case tdla32::ChainResult::kNotJpeg: return -105;
    case tdla32::ChainResult::kDone: break;
  }
  return 0;
}

TDLA32_API int PICC_Reader_ReadIDInfo(int handle, char* photoHex, char* name, char* sex, char* nation,
                                      char* birth, char* address, char* idNumber, char* authority,
                                      char* validFrom, char* validTo, char* message) {
  idcard::IDCardRecord record;
  int read = ReadAndFill(handle, false, &record, {name, sex, nation, birth, address, idNumber, authority, validFrom, validTo}, message);
  if (read != 0) return read;
  if (!photoHex) return 0;
  std::vector<uint8_t> bitmap = tdla32::DecodePhoto(record.photo);
  if (bitmap.empty()) return 0;
  // The hex text takes two characters per bitmap byte, so photoHex must be sized for twice the
  // bitmap.
  HexToStr(bitmap.data(), static_cast<int>(bitmap.size()), photoHex);
  return 0;
}

TDLA32_API int ICC_Reader_ReadIDCardInfos(int handle, char*, char* bitmapPath, char* name, char* sex,
                                          char* nation, char* birth, char* address, char* idNumber,
                                          char* authority, char* validTo, char* photoText,
                                          int* photoTextLength) {
  idcard::IDCardRecord record;
  switch (ReadCard(handle, false, &record)) {
    case Read::kNoCard: return -2;
    case Read::kFailed: return -4;
    case Read::kOk: break;
  }
  std::string holder = idcard::FieldGbk(record, Field::kName);
  // The name is cut at its first space, which drops any padding. Without a space, find returns
  // npos and substr keeps the whole name. Searching bytes works in GBK because the second byte of
  // a character is never 0x20.
  Put(name, holder.substr(0, holder.find(' ')));
  // The name is passed as null so that FillTexts does not overwrite the trimmed one; validFrom is
  // null because this reader has no such output.
  FillTexts(record, {nullptr, sex, nation, birth, address, idNumber, authority, nullptr, validTo});
  if (!bitmapPath) return 0;
  std::vector<uint8_t> bitmap = tdla32::DecodePhoto(record.photo);
  if (!bitmap.empty()) tdla32::WriteBitmapFile(bitmapPath, bitmap);
  // The chain runs even when the bitmap is empty, and only a failed conversion changes the result.
  // On -1 photoTextLength is not set.
  if (tdla32::RunJpegChain(bitmap, photoText) == tdla32::ChainResult::kConversionFailed) return -1;
  if (photoTextLength) {
    *photoTextLength = photoText ? static_cast<int>(strnlen(photoText, tdla32::kPhotoTextSize)) : 0;
  }
  return 0;
}
