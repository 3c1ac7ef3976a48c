// COM for the test's thread, and objects made by class id as a caller
// makes them.
#pragma once

#include <w32/com.h>

#include <gtest/gtest.h>

#include <vector>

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

// Calls the method `name` as a script does: looked up by name, the
// arguments in call order.
inline HRESULT CallByName(IDispatch* d, const wchar_t* name, std::vector<VARIANT> args,
                          VARIANT* result) {
  DISPID id;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  HRESULT hr = d->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr,
                    static_cast<UINT>(reversed.size()), 0};
  return d->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, result, nullptr, nullptr);
}

// Script arguments: a number, and an object the caller keeps owning.
inline VARIANT LongArg(LONG value) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_I4;
  x.lVal = value;
  return x;
}
inline VARIANT DispatchArg(IDispatch* object) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_DISPATCH;
  x.pdispVal = object;
  return x;
}

}  // namespace ck_test
