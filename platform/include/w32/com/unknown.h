// IUnknown and IClassFactory, and the Windows macros for declaring and
// implementing interface methods.
#pragma once

#include <w32/com/guid.h>
#include <w32/hresult.h>
#include <w32/types.h>

#ifndef STDMETHOD
#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE
#define PURE = 0
#endif

W32_DEFINE_GUID(IID_IUnknown, 0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                0x46);
W32_DEFINE_GUID(IID_IClassFactory, 0x00000001, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00,
                0x00, 0x46);

// The root of every interface. Objects are destroyed by their own Release,
// never through an interface pointer, so there is no virtual destructor (and
// the table holds exactly these three entries first, as on Windows).
struct IUnknown {
  STDMETHOD(QueryInterface)(REFIID riid, void** object) PURE;
  STDMETHOD_(ULONG, AddRef)() PURE;
  STDMETHOD_(ULONG, Release)() PURE;

 protected:
  ~IUnknown() = default;
};
using LPUNKNOWN = IUnknown*;

struct IClassFactory : IUnknown {
  STDMETHOD(CreateInstance)(IUnknown* outer, REFIID riid, void** object) PURE;
  STDMETHOD(LockServer)(BOOL lock) PURE;

 protected:
  ~IClassFactory() = default;
};
using LPCLASSFACTORY = IClassFactory*;

W32_DECLARE_IID(IUnknown, IID_IUnknown);
W32_DECLARE_IID(IClassFactory, IID_IClassFactory);
