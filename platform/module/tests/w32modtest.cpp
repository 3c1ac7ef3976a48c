// A small library for the loader tests: plain exports, exported data, an
// ordinal table, and calls into the loader from inside a library.
#include <w32/module.h>

#include <cstring>
#include <string>

extern "C" {
W32_EXPORT int ModTestData = 5;
W32_EXPORT int ModTestValue() { return 42; }
W32_EXPORT int ModTestOther() { return 7; }
// A call in tail position: its return address is not in this library.
W32_EXPORT HMODULE ModTestLoadSibling(const char* name) { return LoadLibraryA(name); }
// The exported function called through a pointer goes by its return address.
W32_EXPORT volatile int ModTestCalls = 0;
W32_EXPORT HMODULE ModTestLoadSiblingByPointer(const char* name) {
  HMODULE (*volatile load)(LPCSTR) = &LoadLibraryA;
  HMODULE h = load(name);
  ModTestCalls = ModTestCalls + 1;  // keeps the call out of tail position
  return h;
}
W32_EXPORT DWORD ModTestOwnPath(wchar_t* buffer, DWORD size) {
  std::wstring path = w32::ModulePathOf(reinterpret_cast<const void*>(&ModTestOwnPath));
  if (path.size() + 1 > size) return 0;
  std::memcpy(buffer, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
  return static_cast<DWORD>(path.size());
}
}

W32_ORDINAL_TABLE({1, "ModTestValue"}, {7, "ModTestOther"});
