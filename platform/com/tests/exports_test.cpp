// The COM functions are found by name in libw32.so.
#include <ck_test/test_env.h>
#include <w32/com.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace {

std::string LayerPath() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&SysAllocString), &info) || !info.dli_fname) return {};
  return info.dli_fname;
}

TEST(ComExports, EveryFunctionIsExportedUnderItsPlainName) {
  ck_test::Library lib(LayerPath());
  ASSERT_TRUE(lib.ok()) << lib.error();
  const char* names[] = {
      "CoInitialize", "CoInitializeEx", "CoUninitialize", "OleInitialize", "OleUninitialize",
      "CoTaskMemAlloc", "CoTaskMemRealloc", "CoTaskMemFree", "CoCreateGuid", "StringFromGUID2",
      "StringFromCLSID", "StringFromIID", "CLSIDFromString", "IIDFromString",
      "CoRegisterClassObject", "CoRevokeClassObject", "CoGetClassObject", "CoCreateInstance",
      "SysAllocString", "SysAllocStringLen", "SysAllocStringByteLen", "SysReAllocString",
      "SysReAllocStringLen", "SysFreeString", "SysStringLen", "SysStringByteLen", "VariantInit",
      "VariantClear", "VariantCopy", "VariantChangeType", "VariantChangeTypeEx"};
  for (const char* name : names) EXPECT_NE(lib.Symbol(name), nullptr) << name;
}

}  // namespace
