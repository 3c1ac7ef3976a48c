// A small library for the loader tests: plain exports, exported data, an
// ordinal table, and calls into the loader from inside a library.
#include <w32/module.h>

#include <cstring>
#include <string>

extern "C" {
W32_EXPORT int ModTestData = 5;
W32_EXPORT int ModTestValue() { return 42; }
W32_EXPORT int ModTestOther() { return 7; }
W32_EXPORT HMODULE ModTestLoadSibling(const char* name) { return LoadLibraryA(name); }
W32_EXPORT DWORD ModTestOwnPath(wchar_t* buffer, DWORD size) {
  std::wstring path = w32::ModulePathOf(reinterpret_cast<const void*>(&ModTestOwnPath));
  if (path.size() + 1 > size) return 0;
  std::memcpy(buffer, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
  return static_cast<DWORD>(path.size());
}
}

W32_ORDINAL_TABLE({1, "ModTestValue"}, {7, "ModTestOther"});
