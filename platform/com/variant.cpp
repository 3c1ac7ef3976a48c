// VARIANT lifetime: VariantInit, VariantClear, VariantCopy.
#include "com/variant_types.h"

#include <w32/com/dispatch.h>
#include <w32/com/safearray.h>
#include <w32/com/variant.h>

extern "C" {

// Overwrites without freeing, so it is meant for storage that owns nothing yet; a held string or
// interface would leak.
void VariantInit(VARIANTARG* v) {
  if (v) *v = VARIANT{};
}

HRESULT VariantClear(VARIANTARG* v) {
  if (!v) return E_INVALIDARG;
  // Must come before the payload is touched: with an unknown type there is no telling which union
  // member is valid.
  if (!w32::com::IsKnownVariantType(v->vt)) return DISP_E_BADVARTYPE;
  if ((v->vt & VT_ARRAY) && !(v->vt & VT_BYREF)) {
    HRESULT hr = SafeArrayDestroy(v->parray);
    // Returning before the reset keeps the array in v, so a locked one can be unlocked and cleared
    // later.
    if (FAILED(hr)) return hr;
  } else if (!(v->vt & VT_BYREF)) {
    switch (v->vt) {
      case VT_BSTR:
        SysFreeString(v->bstrVal);
        break;
      case VT_UNKNOWN:
        if (v->punkVal) v->punkVal->Release();
        break;
      case VT_DISPATCH:
        if (v->pdispVal) v->pdispVal->Release();
        break;
      default:
        break;
    }
  }
  *v = VARIANT{};
  return S_OK;
}

HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* src) {
  if (!dest || !src) return E_INVALIDARG;
  // Without this, clearing dest would free the very data that is to be copied.
  if (dest == src) return S_OK;
  if (!w32::com::IsKnownVariantType(src->vt)) return DISP_E_BADVARTYPE;
  HRESULT hr = VariantClear(dest);
  if (FAILED(hr)) return hr;
  // Starts as a bitwise copy, which is complete for numbers and references; owned payloads are
  // replaced or given a reference below.
  VARIANT copy = *src;
  if ((src->vt & VT_ARRAY) && !(src->vt & VT_BYREF)) {
    if (src->parray) {
      HRESULT copied = SafeArrayCopy(src->parray, &copy.parray);
      if (FAILED(copied)) return copied;
    }
  } else if (!(src->vt & VT_BYREF)) {
    switch (src->vt) {
      case VT_BSTR:
        if (src->bstrVal) {
          // Copies by byte length, so embedded NULs and odd byte counts survive. A null BSTR skips
          // this and stays null.
          copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(src->bstrVal),
                                               SysStringByteLen(src->bstrVal));
          if (!copy.bstrVal) return E_OUTOFMEMORY;
        }
        break;
      case VT_UNKNOWN:
        if (copy.punkVal) copy.punkVal->AddRef();
        break;
      case VT_DISPATCH:
        if (copy.pdispVal) copy.pdispVal->AddRef();
        break;
      default:
        break;
    }
  }
  *dest = copy;
  return S_OK;
}

}  // extern "C"
