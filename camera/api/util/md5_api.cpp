/*
 * Finds the three MD5 functions in advapi32.dll at run time and turns a finished digest into hex
 * text. The lookup runs once, on first use, and callers must check for null before hashing.
 */
#include "api/util/md5_api.h"

#include <w32/module.h>

namespace mvcam {
namespace {

Md5Api Load() {
  Md5Api api;
  HMODULE advapi = LoadLibraryW(L"advapi32.dll");  // stays loaded with the library
  if (!advapi) return api;
  api.init = reinterpret_cast<void (*)(MD5_CTX*)>(GetProcAddress(advapi, "MD5Init"));
  api.update = reinterpret_cast<void (*)(MD5_CTX*, const unsigned char*, unsigned int)>(
      GetProcAddress(advapi, "MD5Update"));
  api.final = reinterpret_cast<void (*)(MD5_CTX*)>(GetProcAddress(advapi, "MD5Final"));
  return api;
}

}  // namespace

const Md5Api* Md5Functions() {
  static const Md5Api api = Load();
  // All three or nothing: a caller that gets a pointer can call each function without checking it.
  return api.init && api.update && api.final ? &api : nullptr;
}

std::string Md5Hex(const unsigned char digest[16]) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out(32, '0');
  for (int i = 0; i < 16; ++i) {
    // High half first: the byte 0xA7 becomes 'a' and then '7'.
    out[2 * i] = kDigits[digest[i] >> 4];
    out[2 * i + 1] = kDigits[digest[i] & 15];
  }
  return out;
}

}  // namespace mvcam
