// CStringAndFilePro: MD5 digests of texts and files.
#include "StringAndFilePro.h"

#include <w32/fs.h>
#include <w32/text.h>

#include "api/util/md5_api.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Digest of a byte run as hex text; false when MD5 is not to be had.
bool Md5Of(const unsigned char* data, size_t size, std::string* hex) {
  const mvcam::Md5Api* md5 = mvcam::Md5Functions();
  if (!md5) return false;
  MD5_CTX ctx;
  md5->init(&ctx);
  md5->update(&ctx, data, static_cast<unsigned int>(size));
  md5->final(&ctx);
  *hex = mvcam::Md5Hex(ctx.digest);
  return true;
}

// Digest of a file, read in pieces so that any size works. False when the
// file cannot be opened or read.
bool Md5OfFile(const wchar_t* path, std::string* hex) {
  const mvcam::Md5Api* md5 = mvcam::Md5Functions();
  if (!md5) return false;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  MD5_CTX ctx;
  md5->init(&ctx);
  std::vector<unsigned char> buffer(256 * 1024);
  bool ok = true;
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) {
      ok = false;
      break;
    }
    if (read == 0) break;
    md5->update(&ctx, buffer.data(), read);
  }
  CloseHandle(file);
  md5->final(&ctx);
  if (ok) *hex = mvcam::Md5Hex(ctx.digest);
  return ok;
}

template <class Ch>
void WriteDigest(const std::string& hex, Ch* digest) {
  for (size_t i = 0; i < hex.size(); ++i) digest[i] = static_cast<Ch>(hex[i]);
  digest[hex.size()] = 0;
}

}  // namespace

bool CStringAndFilePro::GetMD5FromString(const char* text, char* digest) {
  if (!text || !digest) return false;
  std::string hex;
  if (!Md5Of(reinterpret_cast<const unsigned char*>(text), std::strlen(text), &hex)) return false;
  WriteDigest(hex, digest);
  return true;
}

bool CStringAndFilePro::GetMD5FromString(const wchar_t* text, wchar_t* digest) {
  if (!text || !digest) return false;
  int bytes = WideCharToMultiByte(GetACP(), 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return false;
  std::vector<char> ansi(static_cast<size_t>(bytes));
  // Text the ANSI code page cannot hold has no GBK bytes to hash.
  if (ConvertWChar2Char(text, ansi.data(), bytes, 0xFFFFFFFFu) != 0) return false;
  std::string hex;
  if (!Md5Of(reinterpret_cast<const unsigned char*>(ansi.data()), std::strlen(ansi.data()), &hex)) return false;
  WriteDigest(hex, digest);
  return true;
}

bool CStringAndFilePro::GetMD5FromFile(const wchar_t* path, wchar_t* digest) {
  if (!path || !digest) return false;
  std::string hex;
  if (!Md5OfFile(path, &hex)) return false;
  WriteDigest(hex, digest);
  return true;
}

bool CStringAndFilePro::GetMD5FromFile(const char* path, char* digest) {
  if (!path || !digest) return false;
  // A path as 8-bit text is UTF-8, of at most MAX_PATH - 1 characters.
  wchar_t wide[MAX_PATH];
  if (ConvertChar2WChar(path, wide, MAX_PATH, CP_UTF8) != 0) return false;
  std::string hex;
  if (!Md5OfFile(wide, &hex)) return false;
  WriteDigest(hex, digest);
  return true;
}
