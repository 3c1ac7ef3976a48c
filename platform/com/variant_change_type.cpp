// VariantChangeType(Ex) for the value kinds the system passes: integers of
// every width, floats, booleans, BSTR text, errors and interfaces.
//
// Rules taken from Windows:
//   - reals become integers with round-half-to-even (2.5 -> 2, 3.5 -> 4);
//   - a value outside the target's range gives DISP_E_OVERFLOW;
//   - VARIANT_TRUE is -1: as an unsigned number it has every bit set;
//   - booleans become "-1"/"0" text, or "True"/"False" with
//     VARIANT_ALPHABOOL; text "True"/"False" becomes a boolean;
//   - reals become text with 15 significant digits (7 for VT_R4);
//   - VT_EMPTY is 0, "" or false; VT_NULL converts to nothing but itself;
//   - on failure the destination is left as it was.
#include "com/variant_types.h"

#include <w32/com/dispatch.h>
#include <w32/com/variant.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <limits>
#include <string>

namespace {

// The source value, read once whatever its type.
struct Value {
  // The kind decides which of the fields below is meaningful; the rest keep their defaults.
  enum Kind { kEmpty, kNull, kSigned, kUnsigned, kReal, kBool, kText, kError, kInterface, kOther };
  Kind kind = kEmpty;
  int64_t i = 0;
  // Kept apart from i because neither type covers both ranges: 18446744073709551615 does not fit
  // in int64_t, and -1 does not fit here.
  uint64_t u = 0;
  double d = 0;
  bool single = false;  // a VT_R4 real
  bool b = false;
  std::wstring text;
  SCODE scode = 0;
  // Borrowed without an AddRef, so it is valid only as long as the source still holds the
  // interface.
  IUnknown* unk = nullptr;
};

// Reads `src`, following one VT_BYREF. Types that carry no plain value (CY,
// DATE) come back as kOther and convert only to themselves.
HRESULT Read(const VARIANT& src, Value* out) {
  const bool ref = (src.vt & VT_BYREF) != 0;
  const VARTYPE base = src.vt & static_cast<VARTYPE>(~VT_BYREF);
  // A null reference is refused here, before the cases below dereference it.
  if (ref && !src.byref) return E_INVALIDARG;
  // Filled locally and moved out at the end, so out is untouched when reading fails.
  Value v;
  switch (base) {
    case VT_EMPTY: v.kind = Value::kEmpty; break;
    case VT_NULL: v.kind = Value::kNull; break;
    case VT_I1: v.kind = Value::kSigned; v.i = ref ? *src.pcVal : src.cVal; break;
    case VT_I2: v.kind = Value::kSigned; v.i = ref ? *src.piVal : src.iVal; break;
    case VT_I4: v.kind = Value::kSigned; v.i = ref ? *src.plVal : src.lVal; break;
    case VT_INT: v.kind = Value::kSigned; v.i = ref ? *src.pintVal : src.intVal; break;
    case VT_I8: v.kind = Value::kSigned; v.i = ref ? *src.pllVal : src.llVal; break;
    case VT_UI1: v.kind = Value::kUnsigned; v.u = ref ? *src.pbVal : src.bVal; break;
    case VT_UI2: v.kind = Value::kUnsigned; v.u = ref ? *src.puiVal : src.uiVal; break;
    case VT_UI4: v.kind = Value::kUnsigned; v.u = ref ? *src.pulVal : src.ulVal; break;
    case VT_UINT: v.kind = Value::kUnsigned; v.u = ref ? *src.puintVal : src.uintVal; break;
    case VT_UI8: v.kind = Value::kUnsigned; v.u = ref ? *src.pullVal : src.ullVal; break;
    case VT_R4:
      v.kind = Value::kReal;
      v.d = ref ? *src.pfltVal : src.fltVal;
      v.single = true;
      break;
    case VT_R8: v.kind = Value::kReal; v.d = ref ? *src.pdblVal : src.dblVal; break;
    // Each nonzero value counts as true, so a stored 1 later converts to -1 just as VARIANT_TRUE
    // does.
    case VT_BOOL: v.kind = Value::kBool; v.b = (ref ? *src.pboolVal : src.boolVal) != 0; break;
    case VT_ERROR: v.kind = Value::kError; v.scode = ref ? *src.pscode : src.scode; break;
    case VT_BSTR: {
      BSTR s = ref ? *src.pbstrVal : src.bstrVal;
      v.kind = Value::kText;
      // A null BSTR leaves the text empty, the same as a zero-length string; the explicit length
      // keeps embedded NULs.
      if (s) v.text.assign(s, SysStringLen(s));
      break;
    }
    case VT_UNKNOWN:
      v.kind = Value::kInterface;
      v.unk = ref ? *src.ppunkVal : src.punkVal;
      break;
    case VT_DISPATCH:
      v.kind = Value::kInterface;
      // IDispatch derives from IUnknown, so one field serves both interface types.
      v.unk = ref ? *src.ppdispVal : src.pdispVal;
      break;
    case VT_VARIANT:
      if (!ref) return DISP_E_BADVARTYPE;
      // The inner VARIANT is read by the same rules, so it may itself hold a reference.
      return Read(*src.pvarVal, out);
    case VT_CY:
    case VT_DATE:
      v.kind = Value::kOther;
      break;
    // An array inside a referenced VARIANT ends up here, because only VT_BYREF was masked off and
    // the VT_ARRAY bit still keeps it from matching a case.
    default:
      return DISP_E_BADVARTYPE;
  }
  *out = std::move(v);
  return S_OK;
}

// Narrows the half-open range [b, e) from both ends. For " 123 " it stops at b = 1 and e = 4 and
// returns three characters; for all blanks b reaches e and the result is empty.
std::wstring Trimmed(const std::wstring& s) {
  size_t b = 0, e = s.size();
  while (b < e && iswspace(static_cast<wint_t>(s[b]))) ++b;
  while (e > b && iswspace(static_cast<wint_t>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// Text as a number: an exact integer when it is one, else a real.
HRESULT ParseNumber(const std::wstring& raw, Value* out) {
  std::wstring s = Trimmed(raw);
  // Blank text is not zero, unlike VT_EMPTY, which AsNumber turns into 0.
  if (s.empty()) return DISP_E_TYPEMISMATCH;
  // This only filters characters. Misplaced ones, as in "1e" or "+-", pass here and are rejected
  // below because parsing does not reach the end of the string.
  for (wchar_t c : s) {
    // Only decimal notation; "inf", "nan" and hex are not numbers here.
    if (!(iswdigit(static_cast<wint_t>(c)) || c == L'+' || c == L'-' || c == L'.' || c == L'e' ||
          c == L'E'))
      return DISP_E_TYPEMISMATCH;
  }
  wchar_t* end = nullptr;
  // The parsing functions set errno on overflow but do not reset it on success, so it is cleared
  // before each attempt.
  errno = 0;
  long long i = wcstoll(s.c_str(), &end, 10);
  // Accepted only if all the text was used: "123" stops at the terminator, while "2.5" stops at
  // the point and "1e3" at the e, and both go on to the real parser.
  if (*end == L'\0' && errno == 0) {
    out->kind = Value::kSigned;
    out->i = i;
    return S_OK;
  }
  errno = 0;
  unsigned long long u = wcstoull(s.c_str(), &end, 10);
  // Reached by integers above the signed range. wcstoull accepts a minus sign and wraps, so
  // "-9223372036854775809" would become 9223372036854775807; the sign test sends it on to be read
  // as a real.
  if (*end == L'\0' && errno == 0 && s[0] != L'-') {
    out->kind = Value::kUnsigned;
    out->u = u;
    return S_OK;
  }
  errno = 0;
  double d = wcstod(s.c_str(), &end);
  if (*end != L'\0') return DISP_E_TYPEMISMATCH;
  // ERANGE can also report a value too close to zero, which is kept; only an infinite result, as
  // from "1e999", is an overflow.
  if (errno == ERANGE && std::isinf(d)) return DISP_E_OVERFLOW;
  out->kind = Value::kReal;
  out->d = d;
  return S_OK;
}

// Comparing lengths first makes the index into both strings valid and rules out prefixes such as
// "tru". Blanks count, so callers trim beforehand.
bool EqualsNoCase(const std::wstring& a, const wchar_t* b) {
  size_t n = wcslen(b);
  if (a.size() != n) return false;
  for (size_t k = 0; k < n; ++k)
    if (towlower(static_cast<wint_t>(a[k])) != towlower(static_cast<wint_t>(b[k]))) return false;
  return true;
}

// The value as a number (signed, unsigned or real), for numeric targets.
HRESULT AsNumber(const Value& v, Value* num) {
  switch (v.kind) {
    case Value::kEmpty:
      num->kind = Value::kSigned;
      num->i = 0;
      return S_OK;
    case Value::kBool:
      num->kind = Value::kSigned;
      // Gives -1 for signed and real targets. ToUnsigned handles booleans before calling this,
      // since -1 would be out of its range.
      num->i = v.b ? -1 : 0;
      return S_OK;
    case Value::kSigned:
    case Value::kUnsigned:
    case Value::kReal:
      *num = v;
      return S_OK;
    case Value::kText:
      return ParseNumber(v.text, num);
    // Null, errors and interfaces have no numeric reading.
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

// Signed targets of `bits` width.
HRESULT ToSigned(const Value& v, int bits, int64_t* out) {
  Value n;
  HRESULT hr = AsNumber(v, &n);
  if (FAILED(hr)) return hr;
  // For 16 bits this gives 32767, and lo becomes -32768. At 64 bits the shift would overflow
  // int64_t, so the limit is taken directly.
  const int64_t hi = bits == 64 ? std::numeric_limits<int64_t>::max() : (int64_t{1} << (bits - 1)) - 1;
  const int64_t lo = -hi - 1;
  switch (n.kind) {
    case Value::kSigned:
      if (n.i < lo || n.i > hi) return DISP_E_OVERFLOW;
      *out = n.i;
      return S_OK;
    case Value::kUnsigned:
      // Compared as unsigned, because casting a large n.u to signed first could make it negative
      // and let it through.
      if (n.u > static_cast<uint64_t>(hi)) return DISP_E_OVERFLOW;
      *out = static_cast<int64_t>(n.u);
      return S_OK;
    default: {
      // Rounding comes before the range check, so for 16 bits 32767.4 becomes 32767 and fits,
      // while 32767.5 becomes 32768 and overflows.
      double r = std::nearbyint(n.d);  // the default rounding mode: half to even
      // Written as a negated test so that NaN, which fails each comparison, is refused. The upper
      // limit is -lo, a power of two that double holds exactly; at 64 bits hi itself would round
      // up to that same value.
      if (!(r >= static_cast<double>(lo) && r < -static_cast<double>(lo))) return DISP_E_OVERFLOW;
      if (r > static_cast<double>(hi)) return DISP_E_OVERFLOW;
      *out = static_cast<int64_t>(r);
      return S_OK;
    }
  }
}

// Unsigned targets of `bits` width. A negative boolean (VARIANT_TRUE) keeps
// its bits.
HRESULT ToUnsigned(const Value& v, int bits, uint64_t* out) {
  const uint64_t hi = bits == 64 ? std::numeric_limits<uint64_t>::max() : (uint64_t{1} << bits) - 1;
  // All bits of the target are set for true: 255 at 8 bits, 65535 at 16.
  if (v.kind == Value::kBool) {
    *out = v.b ? hi : 0;
    return S_OK;
  }
  Value n;
  HRESULT hr = AsNumber(v, &n);
  if (FAILED(hr)) return hr;
  switch (n.kind) {
    case Value::kSigned:
      // The sign is tested first, since the cast would turn -1 into the largest uint64_t and a
      // 64-bit target would accept it.
      if (n.i < 0 || static_cast<uint64_t>(n.i) > hi) return DISP_E_OVERFLOW;
      *out = static_cast<uint64_t>(n.i);
      return S_OK;
    case Value::kUnsigned:
      if (n.u > hi) return DISP_E_OVERFLOW;
      *out = n.u;
      return S_OK;
    default: {
      double r = std::nearbyint(n.d);
      // The limit is 2 to the power 64 and is excluded, so the cast below is defined. NaN fails
      // the test; -0.4 has rounded to negative zero, passes and gives 0.
      if (!(r >= 0 && r < 18446744073709551616.0)) return DISP_E_OVERFLOW;
      uint64_t u = static_cast<uint64_t>(r);
      if (u > hi) return DISP_E_OVERFLOW;
      *out = u;
      return S_OK;
    }
  }
}

// Integers beyond 2 to the power 53 may be rounded to the nearest double, without an error.
HRESULT ToReal(const Value& v, double* out) {
  Value n;
  HRESULT hr = AsNumber(v, &n);
  if (FAILED(hr)) return hr;
  switch (n.kind) {
    case Value::kSigned: *out = static_cast<double>(n.i); break;
    case Value::kUnsigned: *out = static_cast<double>(n.u); break;
    default: *out = n.d; break;
  }
  return S_OK;
}

// Booleans pass through, the words true and false are matched next, and the rest has to work as a
// number that is then compared with zero. So "2" is true, while "yes" fails with the mismatch from
// ParseNumber.
HRESULT ToBool(const Value& v, bool* out) {
  if (v.kind == Value::kBool) {
    *out = v.b;
    return S_OK;
  }
  if (v.kind == Value::kText) {
    std::wstring t = Trimmed(v.text);
    if (EqualsNoCase(t, L"true")) {
      *out = true;
      return S_OK;
    }
    if (EqualsNoCase(t, L"false")) {
      *out = false;
      return S_OK;
    }
  }
  double d;
  HRESULT hr = ToReal(v, &d);
  if (FAILED(hr)) return hr;
  *out = d != 0;
  return S_OK;
}

std::wstring RealText(double d, bool single) {
  wchar_t buf[64];
  // The 7 digits hide the error of a widened float: 0.1f is about 0.100000001490116 as a double,
  // and 15 digits would show it. The G form switches to an exponent for large values, so 1e20
  // becomes "1E+20".
  swprintf(buf, 64, single ? L"%.7G" : L"%.15G", d);
  return buf;
}

HRESULT ToText(const Value& v, USHORT flags, std::wstring* out) {
  switch (v.kind) {
    case Value::kEmpty: out->clear(); return S_OK;
    // Plain BSTR to BSTR is copied before this point; text gets here when the source was a
    // reference.
    case Value::kText: *out = v.text; return S_OK;
    case Value::kSigned: *out = std::to_wstring(v.i); return S_OK;
    case Value::kUnsigned: *out = std::to_wstring(v.u); return S_OK;
    case Value::kReal: *out = RealText(v.d, v.single); return S_OK;
    case Value::kBool:
      if (flags & VARIANT_ALPHABOOL) *out = v.b ? L"True" : L"False";
      else *out = v.b ? L"-1" : L"0";
      return S_OK;
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

// Builds the converted value in `out` (which owns nothing yet).
HRESULT Convert(const Value& v, USHORT flags, VARTYPE vt, VARIANT* out) {
  *out = VARIANT{};
  // Set before the conversion, with the payload still zeroed. A failure therefore leaves a null
  // string or interface, which the caller can pass to VariantClear.
  out->vt = vt;
  HRESULT hr = S_OK;
  int64_t i = 0;
  uint64_t u = 0;
  switch (vt) {
    // Asking for VT_EMPTY just drops the value, so it works for null too.
    case VT_EMPTY:
      return S_OK;
    case VT_NULL:
      // An empty value may become null; a null gets here when it was read through a reference.
      return v.kind == Value::kNull || v.kind == Value::kEmpty ? S_OK : DISP_E_TYPEMISMATCH;
    // On failure i is still 0, so the store is harmless and the caller discards the result.
    case VT_I1: hr = ToSigned(v, 8, &i); out->cVal = static_cast<CHAR>(i); break;
    case VT_I2: hr = ToSigned(v, 16, &i); out->iVal = static_cast<SHORT>(i); break;
    case VT_I4: hr = ToSigned(v, 32, &i); out->lVal = static_cast<LONG>(i); break;
    case VT_INT: hr = ToSigned(v, 32, &i); out->intVal = static_cast<INT>(i); break;
    case VT_I8: hr = ToSigned(v, 64, &i); out->llVal = i; break;
    case VT_UI1: hr = ToUnsigned(v, 8, &u); out->bVal = static_cast<BYTE>(u); break;
    case VT_UI2: hr = ToUnsigned(v, 16, &u); out->uiVal = static_cast<USHORT>(u); break;
    case VT_UI4: hr = ToUnsigned(v, 32, &u); out->ulVal = static_cast<ULONG>(u); break;
    case VT_UINT: hr = ToUnsigned(v, 32, &u); out->uintVal = static_cast<UINT>(u); break;
    case VT_UI8: hr = ToUnsigned(v, 64, &u); out->ullVal = u; break;
    case VT_R8: hr = ToReal(v, &out->dblVal); break;
    case VT_R4: {
      double d = 0;
      hr = ToReal(v, &d);
      // Only finite values can overflow: 1e300 is refused, while an infinity or NaN passes through
      // as a float.
      if (SUCCEEDED(hr) && std::isfinite(d) && std::fabs(d) > FLT_MAX) hr = DISP_E_OVERFLOW;
      out->fltVal = static_cast<FLOAT>(d);
      break;
    }
    case VT_BOOL: {
      bool b = false;
      hr = ToBool(v, &b);
      out->boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    }
    case VT_BSTR: {
      std::wstring text;
      hr = ToText(v, flags, &text);
      if (FAILED(hr)) break;
      // The explicit length keeps embedded NULs, and empty text becomes an allocated zero-length
      // string, so a null here means the allocation failed.
      out->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
      if (!out->bstrVal) hr = E_OUTOFMEMORY;
      break;
    }
    case VT_ERROR:
      // Plain VT_ERROR to VT_ERROR is a copy made earlier; this serves errors read through a
      // reference.
      if (v.kind != Value::kError) return DISP_E_TYPEMISMATCH;
      out->scode = v.scode;
      break;
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      if (v.kind != Value::kInterface) return DISP_E_TYPEMISMATCH;
      if (!v.unk) return S_OK;  // a null interface stays null
      void* p = nullptr;
      // A successful query adds a reference that out then owns. This is what keeps the object
      // alive in an in-place conversion, where the source's own reference is released afterwards.
      hr = v.unk->QueryInterface(vt == VT_UNKNOWN ? IID_IUnknown : IID_IDispatch, &p);
      if (FAILED(hr)) return hr;
      if (vt == VT_UNKNOWN) out->punkVal = static_cast<IUnknown*>(p);
      else out->pdispVal = static_cast<IDispatch*>(p);
      break;
    }
    default:
      return DISP_E_BADVARTYPE;
  }
  return hr;
}

}  // namespace

extern "C" {

// Reads the source, builds the result on the side and replaces dest last. The type checks in front
// fix which error wins when several would apply.
HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* src, USHORT flags, VARTYPE vt) {
  if (!dest || !src) return E_INVALIDARG;
  if (!w32::com::IsKnownVariantType(src->vt)) return DISP_E_BADVARTYPE;
  // Comes before the same-type shortcut, so even an array asked for as its own array type is a
  // mismatch; copying one takes VariantCopy.
  if ((vt & (VT_BYREF | VT_ARRAY)) != 0) return DISP_E_TYPEMISMATCH;
  // Same-type requests never reach Read or Convert, which is how VT_CY and VT_DATE values can be
  // passed on at all.
  if (vt == src->vt) return VariantCopy(dest, src);
  if (!w32::com::IsKnownVariantType(vt)) return DISP_E_BADVARTYPE;
  if (src->vt & VT_ARRAY) return DISP_E_TYPEMISMATCH;  // arrays convert to nothing else

  Value v;
  HRESULT hr = Read(*src, &v);
  if (FAILED(hr)) return hr;
  // A plain value converts only to its own type (handled above).
  if (v.kind == Value::kOther) return DISP_E_TYPEMISMATCH;
  // Stops null before Convert, leaving VT_NULL and VT_EMPTY as its only targets.
  if (v.kind == Value::kNull && vt != VT_NULL && vt != VT_EMPTY) return DISP_E_TYPEMISMATCH;

  // Kept apart from dest until the conversion has succeeded, so a failure leaves the old value in
  // place.
  VARIANT result;
  hr = Convert(v, flags, vt, &result);
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  // The source may be the destination: it is read completely by now.
  hr = VariantClear(dest);
  if (FAILED(hr)) {
    // dest could not be cleared, for example because it holds a locked array, so the new value is
    // freed here and not leaked.
    VariantClear(&result);
    return hr;
  }
  *dest = result;
  return S_OK;
}

// The locale argument is ignored; results are the same as from VariantChangeType.
HRESULT VariantChangeTypeEx(VARIANTARG* dest, const VARIANTARG* src, LCID, USHORT flags,
                            VARTYPE vt) {
  return VariantChangeType(dest, src, flags, vt);
}

}  // extern "C"
