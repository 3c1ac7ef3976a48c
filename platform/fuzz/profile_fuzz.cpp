// INI files: any bytes (GBK, UTF-8 with a mark, UTF-16 either way) read as
// sections, keys and values within the caller's buffer, and a rewrite of one
// key keeps the file readable; never a crash or a write past a buffer.
#include <w32/profile.h>

#include "fuzz_root.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string g_file;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  UseFreshW32Root("profile_fuzz");
  g_file = std::string(std::getenv("W32_ROOT")) + "/fuzz.ini";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  FILE* f = std::fopen(g_file.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  const char* file = g_file.c_str();
  char sections[512];
  GetPrivateProfileStringA(nullptr, nullptr, "", sections, sizeof sections, file);
  // The first listed section, its keys, and the first key's value, in a
  // buffer a few bytes long so that cutting is exercised too.
  char keys[64];
  GetPrivateProfileStringA(sections, nullptr, "", keys, sizeof keys, file);
  char value[7];
  GetPrivateProfileStringA(sections, keys, "default", value, sizeof value, file);
  (void)GetPrivateProfileIntA(sections, keys, -1, file);

  wchar_t wideSections[128];
  const std::wstring wideFile(g_file.begin(), g_file.end());
  GetPrivateProfileStringW(nullptr, nullptr, L"", wideSections, 128, wideFile.c_str());
  wchar_t wideValue[5];
  GetPrivateProfileStringW(wideSections, L"Type", L"", wideValue, 5, wideFile.c_str());

  // A rewrite in the file's own encoding, then the value reads back.
  if (WritePrivateProfileStringA("Fuzz", "Key", "1", file)) {
    if (GetPrivateProfileIntA("Fuzz", "Key", 0, file) != 1) std::abort();
  }
  return 0;
}
