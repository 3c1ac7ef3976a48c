// The COM runtime of the process: per-thread initialisation, task memory,
// GUID text, and the class registry through which CoCreateInstance finds
// the class factories that libraries register.
#pragma once

#include <w32/com/bstr.h>
#include <w32/com/guid.h>
#include <w32/com/unknown.h>

#include <functional>

// CoInitializeEx models.
#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2
#define COINIT_DISABLE_OLE1DDE 0x4
#define COINIT_SPEED_OVER_MEMORY 0x8

// Class contexts and registration kinds. In this layer every class is
// served in process.
#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_REMOTE_SERVER 0x10
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define REGCLS_SINGLEUSE 0
#define REGCLS_MULTIPLEUSE 1
#define REGCLS_MULTI_SEPARATE 2

// Length of "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" with its NUL.
#define CHARS_IN_GUID 39

// A library's class-object entry point (DllGetClassObject).
using LPFNGETCLASSOBJECT = HRESULT (*)(REFCLSID clsid, REFIID riid, void** object);

extern "C" {
W32API HRESULT CoInitialize(LPVOID reserved);
W32API HRESULT CoInitializeEx(LPVOID reserved, DWORD coinit);
W32API void CoUninitialize();
W32API HRESULT OleInitialize(LPVOID reserved);
W32API void OleUninitialize();

W32API LPVOID CoTaskMemAlloc(SIZE_T size);
W32API LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T size);
W32API void CoTaskMemFree(LPVOID block);

W32API HRESULT CoCreateGuid(GUID* guid);
// Writes the upper-case "{...}" form; returns the characters written with
// the NUL (39), or 0 when `max` is too small.
W32API int StringFromGUID2(REFGUID guid, LPOLESTR text, int max);
// The "{...}" form in task memory (free with CoTaskMemFree).
W32API HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text);
W32API HRESULT StringFromIID(REFIID iid, LPOLESTR* text);
W32API HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
W32API HRESULT IIDFromString(LPCOLESTR text, LPIID iid);

W32API HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD context,
                                     DWORD flags, LPDWORD cookie);
W32API HRESULT CoRevokeClassObject(DWORD cookie);
W32API HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID reserved, REFIID riid,
                                LPVOID* object);
W32API HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid,
                                LPVOID* object);
}

namespace w32 {

// Registers a library's DllGetClassObject for `clsid`, as the registry's
// InprocServer32 entry would; CoGetClassObject asks it for the factory.
// Returns a cookie for CoRevokeClassObject.
W32API HRESULT RegisterClassEntry(REFCLSID clsid, LPFNGETCLASSOBJECT getClassObject,
                                  DWORD* cookie);

// Asked for a class that nobody registered: a later resolver (the registry
// of in-process servers) loads the library and gives its entry point, or
// returns null. One resolver per process; null removes it.
using ClassResolver = std::function<LPFNGETCLASSOBJECT(REFCLSID clsid)>;
W32API void SetClassResolver(ClassResolver resolver);

}  // namespace w32
