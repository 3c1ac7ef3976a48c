// The eight exports: open and close, find and select, the reads into
// files, the module number, the photo decoder call and the maker texts.
#include "exports.h"

#include "usb_hid.h"

#include <idcard_decoder/decoder_input.h>

#include <w32/path.h>
#include <w32/text.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// The photo decoder, bound at load time.
extern "C" int GetBmp(const char* path);

using namespace pelox;

namespace {

// The five request frames, sent as they stand.
constexpr uint8_t kFind[kRequestFrame] = {0x02, 0x00, 0x11, 0x06, 0x00, 0xAA, 0xAA, 0xAA, 0x96,
                                          0x69, 0x00, 0x03, 0x20, 0x01, 0x22, 0x40, 0x03};
constexpr uint8_t kSelect[kRequestFrame] = {0x02, 0x00, 0x11, 0x06, 0x00, 0xAA, 0xAA, 0xAA, 0x96,
                                            0x69, 0x00, 0x03, 0x20, 0x02, 0x21, 0x40, 0x03};
constexpr uint8_t kReadAll[kRequestFrame] = {0x02, 0x00, 0x11, 0x06, 0x00, 0xAA, 0xAA, 0xAA, 0x96,
                                             0x69, 0x00, 0x03, 0x30, 0x10, 0x23, 0x40, 0x03};
constexpr uint8_t kReadAddress[kRequestFrame] = {0x02, 0x00, 0x11, 0x06, 0x00, 0xAA, 0xAA, 0xAA, 0x96,
                                                 0x69, 0x00, 0x03, 0x30, 0x03, 0x30, 0x40, 0x03};
constexpr uint8_t kModuleNumber[kRequestFrame] = {0x02, 0x00, 0x11, 0x06, 0x00, 0xAA, 0xAA, 0xAA, 0x96,
                                                  0x69, 0x00, 0x03, 0x12, 0xFF, 0xEE, 0x40, 0x03};

constexpr size_t kShortBuffer = 64;
constexpr size_t kReadBuffer = 2400;
// Both sizes follow from the offsets used in ReadInto: 16 bytes up to the data, 6 more before the
// text, 256 of text, 1024 of photo and 3 at the end make 1305; a 1024-byte fingerprint block makes
// it 2329.
constexpr size_t kReplyWithFingerprint = 2329, kReplyWithoutFingerprint = 1305;
constexpr size_t kPathBuffer = 257;

// The reply of one command; a failed exchange gives all-zero status bytes.
struct Answer {
  std::vector<uint8_t> bytes;
  // A byte that is not there reads as 0, so a short or cleared reply cannot match a status that
  // ends in 0x90 or 0x9F.
  uint8_t sw(int i) const { return bytes.size() > size_t(13 + i) ? bytes[13 + i] : 0; }
  bool Status(uint8_t sw1, uint8_t sw2, uint8_t sw3) const { return sw(0) == sw1 && sw(1) == sw2 && sw(2) == sw3; }
};

Answer Ask(const uint8_t (&frame)[kRequestFrame], size_t capacity) {
  Answer a;
  if (!TheReader().Exchange(frame, capacity, &a.bytes)) a.bytes.clear();
  return a;
}

bool WriteFileBytes(const std::string& path, const uint8_t* bytes, size_t n) {
  FILE* f = std::fopen(w32::ToHostPath(path).c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes, 1, n, f) == n;
  // The close stands first so that it also runs after a failed write; it can fail by itself when
  // buffered bytes do not reach the disk.
  return std::fclose(f) == 0 && ok;
}

void RemoveFile(const std::string& path) { unlink(w32::ToHostPath(path).c_str()); }

// The paths of one read: the bare names after `prefix`.
struct Paths {
  std::string text, photo, input, fingerprint, address;
};

Paths PathsIn(const std::string& prefix) {
  return {prefix + "wz.txt", prefix + "xp.wlt", prefix + "zp.wlt", prefix + "fp.dat", prefix + "newadd.txt"};
}

// Gives 1 when the files are written, 2 when the card has no appended address, 3 when a
// fingerprint was saved too, 0 when the decoder failed, -4 for a file error, -5 for an unknown
// type and -7 for a bad reply. Files written before a failure stay in place.
int ReadInto(const Paths& p, int type) {
  if (type == 3) {
    Answer a = Ask(kReadAddress, kReadBuffer);
    // An empty answer passes this test, since its missing bytes read as 0; the 0x90 test below
    // turns it away.
    if (a.sw(1) != 0x00) return -7;
    if (a.sw(2) == 0x41) return 2;
    if (a.sw(2) != 0x90 || a.bytes.size() < 86) return -7;
    return WriteFileBytes(p.address, a.bytes.data() + 16, 70) ? 1 : -4;
  }
  if (type != 1 && type != 2) return -5;
  Answer a = Ask(kReadAll, kReadBuffer);
  size_t n = a.bytes.size();
  // The exact sizes guard the fixed offsets below: text at 22 to 277, photo at 278 to 1301,
  // fingerprint at 1302 to 2325.
  if (!a.Status(0, 0, 0x90) || (n != kReplyWithFingerprint && n != kReplyWithoutFingerprint)) return -7;
  const uint8_t* r = a.bytes.data();
  if (!WriteFileBytes(p.text, r + 22, 256)) return -4;
  if (!WriteFileBytes(p.photo, r + 278, 1024)) return -4;
  if (type == 2) return 1;
  idcard_decoder::Input input = idcard_decoder::BuildDecoderInput(r + 278, 1024);
  if (!WriteFileBytes(p.input, input.data(), input.size())) return -4;
  if (GetBmp(p.input.c_str()) != 1) return 0;
  // Removed only after a successful decode; a failed one has returned above and leaves its input
  // behind.
  RemoveFile(p.input);
  // A fingerprint block only where the reply holds one.
  if (r[20] == 0x04 && r[21] == 0x00 && n == kReplyWithFingerprint) {
    if (!WriteFileBytes(p.fingerprint, r + 1302, 1024)) return -4;
    return 3;
  }
  return 1;
}

// There is no length argument: the caller's buffer must hold two bytes per character plus the
// terminator, 31 and 25 bytes for the two texts of MfrInfo.
void CopyGbk(const wchar_t* text, char* out) {
  if (!out) return;
  std::string gbk = w32::WideToMultiByte(text, 936);
  std::memcpy(out, gbk.c_str(), gbk.size() + 1);
}

}  // namespace

PELOX_API int InitCommHID(int vendor, int product) { return TheReader().Open(vendor, product) ? 1 : 0; }

PELOX_API int CloseCommHID() {
  TheReader().Close();
  return 1;
}

// Select is sent only once find has answered 0x9F; select itself succeeds with 0x90.
PELOX_API int AuthenticateHID() {
  if (!Ask(kFind, kShortBuffer).Status(0, 0, 0x9F)) return -6;
  return Ask(kSelect, kShortBuffer).Status(0, 0, 0x90) ? 1 : -6;
}

PELOX_API int Read_ContentHID(int type) { return ReadInto(PathsIn("./"), type); }

// The type is checked before the directory, so a bad type together with a null directory gives -5,
// not -4.
PELOX_API int Read_Content_PathHID(const char* directory, int type) {
  if (type < 1 || type > 3) return -5;
  if (!directory) return -4;
  std::string prefix = directory;
  if (prefix.empty() || prefix.back() != '\\') prefix += '\\';
  // Each path must fit the 257-byte buffer with the longest name.
  if (prefix.size() + std::strlen("newadd.txt") + 1 > kPathBuffer) return -4;
  return ReadInto(PathsIn(prefix), type);
}

// The reply holds 16 leading bytes, 16 bytes of number fields and 3 at the end. The text takes 36
// characters plus the terminator, and `buffer` is written only on success.
PELOX_API int GetSAMIDHID(char* buffer) {
  Answer a = Ask(kModuleNumber, kShortBuffer);
  if (!buffer || !a.Status(0, 0, 0x90) || a.bytes.size() != 35) return 0;
  const uint8_t* r = a.bytes.data();
  // Reads little-endian by starting at the highest byte: 7B 00 00 00 becomes 123.
  auto le = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | r[at + i];
    return v;
  };
  uint32_t pa = le(16, 2), pb = le(18, 2), pc = le(20, 4), pd = le(24, 4), pe = le(28, 4);
  if (pa > 99 || pb > 99 || pc > 99999999u) return 0;  // wider than their digits
  char text[64];
  std::snprintf(text, sizeof text, "%02u.%02u-%08u-%010u-%010u", pa, pb, pc, pd, pe);
  std::memcpy(buffer, text, 37);
  return 1;
}

// Works in place: the raw photo is read and deleted, the decoder's input is written under the same
// name, and that file is deleted whatever the decoder answers. The decoder gets the caller's path,
// the file calls the converted one.
PELOX_API int GetPhotoHID(const char* rawPhotoFile) {
  if (!rawPhotoFile) return -9;
  std::string host = w32::ToHostPath(std::string(rawPhotoFile));
  FILE* f = std::fopen(host.c_str(), "rb");
  if (!f) return -9;
  uint8_t raw[1024] = {0};
  size_t n = std::fread(raw, 1, sizeof raw, f);
  std::fclose(f);
  unlink(host.c_str());
  idcard_decoder::Input input = idcard_decoder::BuildDecoderInput(raw, n);
  if (!WriteFileBytes(rawPhotoFile, input.data(), input.size())) return -4;
  int result = GetBmp(rawPhotoFile);
  unlink(host.c_str());
  return result == 1 ? 1 : -8;
}

PELOX_API void MfrInfo(char* model, void* unused, char* productKind, char* maker) {
  (void)unused;
  if (model) std::memcpy(model, "QRT-700K", 9);
  CopyGbk(L"开通居民身份证网上功能专用机具", productKind);
  CopyGbk(L"北京佩洛克斯科技有限公司", maker);
}
