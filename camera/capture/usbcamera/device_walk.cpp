/*
 * Enumerates the video input devices through DirectShow and hands each to a callback, which can
 * read text properties from the bag it receives. COM must already be initialised on the calling
 * thread.
 */
#include "capture/usbcamera/device_walk.h"

#include <w32/com.h>

namespace mvcam {

DeviceWalk WalkVideoDevices(const std::function<bool(IMoniker*, IPropertyBag*)>& visit) {
  DeviceWalk walk;
  w32::ComPtr<ICreateDevEnum> devices;
  walk.hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                             IID_ICreateDevEnum,
                             reinterpret_cast<void**>(devices.ReleaseAndGetAddressOf()));
  if (FAILED(walk.hr)) {
    walk.step = "CoCreateInstance";
    return walk;
  }
  w32::ComPtr<IEnumMoniker> monikers;
  walk.hr = devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory,
                                           monikers.ReleaseAndGetAddressOf(), 0);
  // An empty category gives S_FALSE, which FAILED would let through, so the result is compared
  // with S_OK.
  if (walk.hr != S_OK || !monikers) {
    walk.step = "CreateClassEnumerator";
    return walk;
  }
  walk.made = true;
  monikers->Reset();
  IMoniker* raw = nullptr;
  while (monikers->Next(1, &raw, nullptr) == S_OK) {
    w32::ComPtr<IMoniker> moniker;
    // Attach takes over the reference that Next returned without adding one, so each moniker is
    // released at the end of its turn.
    moniker.Attach(raw);
    w32::ComPtr<IPropertyBag> bag;
    moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                           reinterpret_cast<void**>(bag.ReleaseAndGetAddressOf()));
    if (!visit(moniker.Get(), bag.Get())) break;
  }
  return walk;
}

bool ReadDeviceText(IPropertyBag* bag, const wchar_t* name, std::wstring* value) {
  if (!bag) return false;
  VARIANT v;
  VariantInit(&v);
  bool ok = SUCCEEDED(bag->Read(name, &v, nullptr)) && v.vt == VT_BSTR && v.bstrVal;
  if (ok) *value = v.bstrVal;
  // Needed even when the value is not text, since Read may have filled the variant with another
  // type that owns memory.
  VariantClear(&v);
  return ok;
}

}  // namespace mvcam
