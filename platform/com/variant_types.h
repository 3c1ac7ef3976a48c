// Which VARIANT types the COM core handles.
#pragma once

#include <w32/com/variant.h>

namespace w32 {
namespace com {

// A type that VariantClear and VariantCopy accept: a plain value type, an
// interface, a BSTR, VT_BYREF of one of these, or an array (VT_ARRAY) of
// one of them or of VARIANTs. Records are not handled.
inline bool IsKnownVariantType(VARTYPE vt) {
  if (vt & VT_ARRAY) {
    if (vt & VT_BYREF) return false;
    VARTYPE element = vt & VT_TYPEMASK;
    return element == VT_VARIANT || (element != VT_EMPTY && element != VT_NULL &&
                                     IsKnownVariantType(element));
  }
  VARTYPE base = vt & static_cast<VARTYPE>(~VT_BYREF);
  switch (base) {
    case VT_EMPTY:
    case VT_NULL:
      return !(vt & VT_BYREF);
    case VT_VARIANT:
      return (vt & VT_BYREF) != 0;
    case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY: case VT_DATE: case VT_BSTR:
    case VT_DISPATCH: case VT_ERROR: case VT_BOOL: case VT_UNKNOWN: case VT_I1: case VT_UI1:
    case VT_UI2: case VT_UI4: case VT_I8: case VT_UI8: case VT_INT: case VT_UINT:
      return true;
    default:
      return false;
  }
}

}  // namespace com
}  // namespace w32
