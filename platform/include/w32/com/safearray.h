// One-dimensional SAFEARRAYs: the VT_ARRAY values that scripting methods
// hand back. Arrays of more dimensions are refused (E_INVALIDARG / null).
#pragma once

#include <w32/com/variant.h>
#include <w32/hresult.h>

#define FADF_AUTO 0x0001
#define FADF_STATIC 0x0002
#define FADF_FIXEDSIZE 0x0010
#define FADF_HAVEVARTYPE 0x0080
#define FADF_BSTR 0x0100
#define FADF_UNKNOWN 0x0200
#define FADF_DISPATCH 0x0400
#define FADF_VARIANT 0x0800

#define DISP_E_ARRAYISLOCKED static_cast<HRESULT>(0x8002000Du)
#define DISP_E_BADINDEX static_cast<HRESULT>(0x8002000Bu)

extern "C" {
W32API SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds);
W32API SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements);
W32API HRESULT SafeArrayDestroy(SAFEARRAY* array);
W32API HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy);
W32API UINT SafeArrayGetDim(SAFEARRAY* array);
W32API UINT SafeArrayGetElemsize(SAFEARRAY* array);
W32API HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);
W32API HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound);
W32API HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);
// Element copies in and out: BSTRs, VARIANTs and interfaces are copied
// (the caller owns what it gets).
W32API HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* value);
W32API HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value);
W32API HRESULT SafeArrayLock(SAFEARRAY* array);
W32API HRESULT SafeArrayUnlock(SAFEARRAY* array);
W32API HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
W32API HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
}
