// COM for the test's thread, and objects made by class id as a caller
// makes them.
#pragma once

#include <w32/com.h>

#include <gtest/gtest.h>

namespace ck_test {

class ComScope {
 public:
  ComScope() { EXPECT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
  ~ComScope() { CoUninitialize(); }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
};

// A new in-process object of `clsid` through its interface T; null (and a
// failed check) when it cannot be made.
template <class T>
w32::ComPtr<T> Create(REFCLSID clsid) {
  w32::ComPtr<T> object;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, w32::IidOf<T>(),
                             reinterpret_cast<void**>(object.ReleaseAndGetAddressOf())),
            S_OK);
  return object;
}

}  // namespace ck_test
