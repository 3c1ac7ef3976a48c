// Two small interfaces and a class that implements both, for the COM tests.
#pragma once

#include <w32/com.h>

W32_DEFINE_GUID(IID_ITestCounter, 0x5A1B2C3D, 0x0001, 0x4000, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00,
                0x00, 0x01);
W32_DEFINE_GUID(IID_ITestName, 0x5A1B2C3D, 0x0002, 0x4000, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00,
                0x00, 0x02);
W32_DEFINE_GUID(CLSID_TestThing, 0x5A1B2C3D, 0x0003, 0x4000, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00,
                0x00, 0x03);

struct ITestCounter : IUnknown {
  STDMETHOD(Next)(LONG* value) PURE;
};
struct ITestName : IUnknown {
  STDMETHOD(Name)(BSTR* name) PURE;
};
W32_DECLARE_IID(ITestCounter, IID_ITestCounter);
W32_DECLARE_IID(ITestName, IID_ITestName);

namespace comtest {

class Thing : public w32::ComObject<ITestCounter, ITestName> {
 public:
  // Number of Things constructed and not yet destroyed, shared by the whole process. As a plain
  // static member it needs a definition in one source file.
  static int live;
  Thing() { ++live; }
  ~Thing() override { --live; }
  STDMETHODIMP Next(LONG* value) override {
    // A null pointer is refused before the increment, so a failed call uses up no number; the
    // first successful call yields 1.
    if (!value) return E_POINTER;
    *value = ++count_;
    return S_OK;
  }
  // Each call allocates a new string that the caller has to free.
  STDMETHODIMP Name(BSTR* name) override {
    *name = SysAllocString(L"thing");
    return *name ? S_OK : E_OUTOFMEMORY;
  }

 private:
  LONG count_ = 0;
};

class ThingFactory : public w32::ComObject<IClassFactory> {
 public:
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // The output is already null here, so a refused aggregation leaves the caller no stale
    // pointer.
    if (outer) return CLASS_E_NOAGGREGATION;
    auto thing = w32::MakeComObject<Thing>();
    // The requested interface is resolved by the object itself, so an unsupported riid comes back
    // as the QueryInterface error.
    return thing->QueryInterface(riid, object);
  }
  // Accepts each lock and unlock without keeping a count.
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

}  // namespace comtest
