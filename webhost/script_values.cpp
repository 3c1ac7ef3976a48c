/*
 * Converts between JSON values and VARIANTs in both directions. Scalars are copied by type, while
 * a JSON array becomes a ScriptArray that converts an element only when it is read, calling
 * ToVariant again for nested arrays. On the way back, FromVariant walks a SAFEARRAY and calls
 * itself for VARIANT elements.
 */
#include "script_values.h"

#include <w32/unicode.h>

#include <cmath>
#include <string>

namespace webhost {
namespace {

// Lies above every index: names have at most nine digits, so an index is at most 999999999, and
// this is 1073741824.
constexpr DISPID kLength = 0x40000000;

class ScriptArray : public w32::ComObject<IDispatch> {
 public:
  explicit ScriptArray(nlohmann::json items) : items_(std::move(items)) {}

  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!names || !ids || count != 1 || !names[0]) return E_INVALIDARG;
    std::wstring name = names[0];
    if (name == L"length") {
      ids[0] = kLength;
      return S_OK;
    }
    // A plain decimal index inside the array.
    if (name.empty() || name.size() > 9 || (name.size() > 1 && name[0] == L'0')) {
      // "0" is an index but "01" is not, so each element has exactly one name.
      ids[0] = DISPID_UNKNOWN;
      return DISP_E_UNKNOWNNAME;
    }
    size_t index = 0;
    for (wchar_t c : name) {
      if (c < L'0' || c > L'9') {
        ids[0] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
      }
      // "12" gives 1, then 1 * 10 + 2 = 12.
      index = index * 10 + static_cast<size_t>(c - L'0');
    }
    if (index >= items_.size()) {
      ids[0] = DISPID_UNKNOWN;
      return DISP_E_UNKNOWNNAME;
    }
    ids[0] = static_cast<DISPID>(index);
    return S_OK;
  }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result,
                      EXCEPINFO*, UINT*) override {
    if (!(flags & DISPATCH_PROPERTYGET) || !result) return DISP_E_MEMBERNOTFOUND;
    VariantInit(result);
    if (id == kLength) {
      result->vt = VT_I4;
      result->lVal = static_cast<LONG>(items_.size());
      return S_OK;
    }
    // Checked again because a caller can pass an id that did not come from GetIDsOfNames.
    if (id < 0 || static_cast<size_t>(id) >= items_.size()) return DISP_E_MEMBERNOTFOUND;
    const auto& item = items_[static_cast<size_t>(id)];
    if (item.is_null()) return DISP_E_MEMBERNOTFOUND;  // a hole of the page's array
    return ToVariant(item, result) ? S_OK : DISP_E_TYPEMISMATCH;
  }

 private:
  nlohmann::json items_;
};

}  // namespace

// Whatever `out` held is overwritten without being freed, so pass an empty VARIANT. The caller
// clears the result, which may own a string or an object.
bool ToVariant(const nlohmann::json& value, VARIANT* out) {
  VariantInit(out);
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      out->vt = VT_NULL;
      return true;
    case nlohmann::json::value_t::boolean:
      out->vt = VT_BOOL;
      out->boolVal = value.get<bool>() ? VARIANT_TRUE : VARIANT_FALSE;
      return true;
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: {
      double d = value.get<double>();
      // Whole numbers in the 32-bit range become VT_I4, even when written as floats: 3.0 gives 3,
      // while 1.5 and 2147483648 stay VT_R8.
      if (std::floor(d) == d && d >= -2147483648.0 && d <= 2147483647.0) {
        out->vt = VT_I4;
        out->lVal = static_cast<LONG>(d);
      } else {
        out->vt = VT_R8;
        out->dblVal = d;
      }
      return true;
    }
    case nlohmann::json::value_t::string: {
      std::wstring w = w32::Utf8ToWide(value.get_ref<const std::string&>());
      out->vt = VT_BSTR;
      out->bstrVal = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
      return true;
    }
    case nlohmann::json::value_t::array:
      out->vt = VT_DISPATCH;
      out->pdispVal = new ScriptArray(value);
      return true;
    default:
      return false;
  }
}

// Reads `value` without taking ownership; the caller still clears it.
nlohmann::json FromVariant(const VARIANT& value) {
  const VARIANT& v = value.vt == (VT_BYREF | VT_VARIANT) && value.pvarVal ? *value.pvarVal : value;
  if (v.vt & VT_ARRAY) {
    nlohmann::json out = nlohmann::json::array();
    if (!v.parray) return out;
    VARTYPE element = 0;
    SafeArrayGetVartype(v.parray, &element);
    // These bounds describe an empty array, so if they cannot be read the loop does not run.
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(v.parray, 1, &lo);
    SafeArrayGetUBound(v.parray, 1, &hi);
    // Bounds need not start at 0: elements 1 to 3 land at JSON positions 0 to 2.
    for (LONG i = lo; i <= hi; ++i) {
      VARIANT item;
      VariantInit(&item);
      if (element == VT_VARIANT) {
        // An unreadable element becomes null, so those after it keep their positions.
        if (SUCCEEDED(SafeArrayGetElement(v.parray, &i, &item))) out.push_back(FromVariant(item));
        else out.push_back(nullptr);
      } else if (element == VT_BSTR) {
        BSTR b = nullptr;
        SafeArrayGetElement(v.parray, &i, &b);
        out.push_back(b ? w32::WideToUtf8(std::wstring(b, SysStringLen(b))) : std::string());
        // SafeArrayGetElement hands out a copy of the string, which is freed here.
        SysFreeString(b);
      } else {
        out.push_back(nullptr);
      }
      VariantClear(&item);
    }
    return out;
  }
  switch (v.vt) {
    case VT_BOOL: return v.boolVal != VARIANT_FALSE;
    case VT_BSTR: return v.bstrVal ? w32::WideToUtf8(std::wstring(v.bstrVal, SysStringLen(v.bstrVal))) : "";
    case VT_I1: return static_cast<int>(v.cVal);
    case VT_UI1: return static_cast<int>(v.bVal);
    case VT_I2: return v.iVal;
    case VT_UI2: return v.uiVal;
    case VT_I4: case VT_INT: case VT_ERROR: return v.lVal;
    case VT_UI4: case VT_UINT: return v.ulVal;
    case VT_I8: return v.llVal;
    case VT_UI8: return v.ullVal;
    case VT_R4: return v.fltVal;
    case VT_R8: return v.dblVal;
    // Empty, null and object VARIANTs all end up as JSON null.
    default: return nullptr;
  }
}

}  // namespace webhost
