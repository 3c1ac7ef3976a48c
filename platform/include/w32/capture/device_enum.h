// The system device enumerator: a class enumerator per device category
// hands out one moniker per device; a moniker binds to the device's
// property bag ("FriendlyName", "DevicePath") or to its capture filter.
#pragma once

#include <w32/com/unknown.h>
#include <w32/com/variant.h>

struct IBindCtx;  // binding contexts are accepted and ignored (null is fine)
struct IErrorLog;

W32_DEFINE_GUID(IID_IPropertyBag, 0x55272A00, 0x42CB, 0x11CE, 0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B,
                0xB8, 0x51);
W32_DEFINE_GUID(IID_IMoniker, 0x0000000f, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                0x46);
W32_DEFINE_GUID(IID_IEnumMoniker, 0x00000102, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00,
                0x00, 0x46);
W32_DEFINE_GUID(IID_ICreateDevEnum, 0x29840822, 0x5B84, 0x11D0, 0xBD, 0x3B, 0x00, 0xA0, 0xC9,
                0x11, 0xCE, 0x86);

// Read-only for device monikers: Write answers E_ACCESSDENIED.
struct IPropertyBag : IUnknown {
  // Fills `value` with the named property. A value whose vt is VT_EMPTY on
  // entry comes back in the property's own type (VT_BSTR for the texts);
  // any other vt asks for a conversion. E_INVALIDARG for an unknown name.
  STDMETHOD(Read)(LPCOLESTR name, VARIANT* value, IErrorLog* log) PURE;
  STDMETHOD(Write)(LPCOLESTR name, VARIANT* value) PURE;

 protected:
  ~IPropertyBag() = default;
};

// The part of IMoniker that device monikers serve. Composition, reduction
// and persistence are not part of the layer.
struct IMoniker : IUnknown {
  // IID_IBaseFilter gives a new capture filter opened on the device.
  STDMETHOD(BindToObject)(IBindCtx* context, IMoniker* left, REFIID riid, void** object) PURE;
  // IID_IPropertyBag gives the device's property bag.
  STDMETHOD(BindToStorage)(IBindCtx* context, IMoniker* left, REFIID riid, void** object) PURE;
  // "@device:pnp:" and the device path, in task memory.
  STDMETHOD(GetDisplayName)(IBindCtx* context, IMoniker* left, LPOLESTR* name) PURE;
  // S_OK when `other` names the same device.
  STDMETHOD(IsEqual)(IMoniker* other) PURE;

 protected:
  ~IMoniker() = default;
};

struct IEnumMoniker : IUnknown {
  STDMETHOD(Next)(ULONG count, IMoniker** monikers, ULONG* fetched) PURE;
  STDMETHOD(Skip)(ULONG count) PURE;
  STDMETHOD(Reset)() PURE;
  STDMETHOD(Clone)(IEnumMoniker** copy) PURE;

 protected:
  ~IEnumMoniker() = default;
};

// CreateClassEnumerator answers S_FALSE with a null enumerator when the
// category holds no device (or is not a category the layer knows).
#define CDEF_DEVMON_PNP_DEVICE 0x00000020
struct ICreateDevEnum : IUnknown {
  STDMETHOD(CreateClassEnumerator)(REFCLSID category, IEnumMoniker** enumerator, DWORD flags) PURE;

 protected:
  ~ICreateDevEnum() = default;
};

W32_DECLARE_IID(IPropertyBag, IID_IPropertyBag);
W32_DECLARE_IID(IMoniker, IID_IMoniker);
W32_DECLARE_IID(IEnumMoniker, IID_IEnumMoniker);
W32_DECLARE_IID(ICreateDevEnum, IID_ICreateDevEnum);
