/*
 * Reads a person's card through a reader library and delivers its text fields and photo.
 * ReadIdCard leads: it binds, checks the photo path, lets the library fill the record and write a
 * bitmap, converts that bitmap when the path asks for another format, and copies the fields last.
 * Each failing step returns at once, so the caller's fields stay untouched unless the photo is in
 * place.
 */
#include "api/cards/id_card_reader_lib.h"
#include "imaging/messages/library_messages.h"

#include "StringAndFilePro.h"
#include "api/frame/error_codes.h"
#include "api/outside/bind_once.h"
#include "imaging/files/picture_file.h"

#include <w32/path.h>
#include <w32/unicode.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <cstring>

namespace mvcam {
namespace {

// The 8-bit form of a path goes through a buffer of this size.
constexpr size_t kAnsiPathBytes = 260;

// The comparison is exact: "a.BMP" does not match and gets the bitmap "a.BMP.bmp". The size test
// keeps size() - 4 from wrapping on short paths.
bool EndsWithBmp(const std::wstring& path) {
  return path.size() >= 4 && path.compare(path.size() - 4, 4, L".bmp") == 0;
}

// The bitmap as the photo path's format asks. The bitmap goes only once
// the picture is written, so a failed write keeps the photo.
int ConvertPhoto(const std::wstring& bmpPath, const std::wstring& photoPath) {
  std::string bmp8 = w32::WideToUtf8(bmpPath);
  std::string photo8 = w32::WideToUtf8(photoPath);
  // size() leaves the terminator out, so 259 bytes is the longest path that fits.
  if (bmp8.size() >= kAnsiPathBytes || photo8.size() >= kAnsiPathBytes) return err::kWriteFailed;
  std::string bmpHost = w32::ToHostPath(bmp8);
  cv::Mat picture = mvcam::ReadColourPicture(bmpHost);
  if (picture.empty()) return err::kWriteFailed;
  bool written = false;
  // An exception and a plain false from imwrite both end as kWriteFailed.
  try {
    const mvcam::StandardErrorToTrace quiet;  // the codecs report failures on std::cerr
    written = cv::imwrite(w32::ToHostPath(photo8), picture);
  } catch (const cv::Exception&) {
    written = false;  // no writer for the extension
  }
  if (!written) return err::kWriteFailed;
  std::remove(bmpHost.c_str());
  return err::kOk;
}

}  // namespace

int IdCardReaderLib::Bind(const std::wstring& folder) {
  if (!module_.Load(folder, L"IDCardReader.dll")) return err::kIdCardLibrary;
  getPersonMsgW_ = module_.Find<int (*)(char16_t*, const wchar_t*)>("GetPersonMsgW");
  return err::kOk;
}

int IdCardReaderLib::ReadPerson(char16_t* record, const wchar_t* bmpPath) {
  if (!getPersonMsgW_) return err::kIdCardRead;
  // The library's own code is not passed on; anything but 0 becomes kIdCardRead.
  return getPersonMsgW_(record, bmpPath) == 0 ? err::kOk : err::kIdCardRead;
}

std::wstring IdCardBitmapPath(const std::wstring& photoPath) {
  return EndsWithBmp(photoPath) ? photoPath : photoPath + L".bmp";
}

int ReadIdCard(std::unique_ptr<IdCardReaderLib>& lib, const std::wstring& folder, wchar_t* const fields[13],
               const wchar_t* photoPath) {
  if (int code = BindOnce(lib, folder); code != err::kOk) return code;
  if (!CStringAndFilePro::CheckPath(photoPath)) return err::kFolderNotMade;
  std::wstring photo = photoPath;
  std::wstring bmpPath = IdCardBitmapPath(photo);

  char16_t record[kIdCardRecordUnits];
  // Fields the library does not fill then read as empty text.
  std::memset(record, 0, sizeof record);
  int code = lib->ReadPerson(record, bmpPath.c_str());
  if (code != err::kOk) return code;
  // For a ".bmp" path the bitmap is the photo itself; converting would write it onto itself and
  // then delete it.
  if (!EndsWithBmp(photo)) {
    code = ConvertPhoto(bmpPath, photo);
    if (code != err::kOk) return code;
  }
  for (int k = 0; k < kIdCardFieldCount; ++k) CopyIdCardField(record, k, fields[k]);
  return err::kOk;
}

}  // namespace mvcam
