/*
 * Converts lists between a page's script and the control. An incoming array is reached through
 * IDispatch alone: an index is turned into a property name, the name into a DISPID, and the
 * fetched value into text. The other direction packs strings into a SAFEARRAY.
 */
#include "script_arrays.h"

namespace velmora {

bool GetScriptArrayElement(IDispatch* array, LONG index, std::wstring* text) {
  if (!array || index < 0) return false;
  // Script arrays expose elements as properties named by number, so index 3 is looked up as "3".
  std::wstring name = std::to_wstring(index);
  LPOLESTR names[] = {&name[0]};
  DISPID id = DISPID_UNKNOWN;
  if (FAILED(array->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) return false;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT value;
  VariantInit(&value);
  if (FAILED(array->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET, &none, &value,
                           nullptr, nullptr)))
    return false;
  VARIANT asText;
  VariantInit(&asText);
  HRESULT hr = VariantChangeType(&asText, &value, 0, VT_BSTR);
  VariantClear(&value);
  if (FAILED(hr)) return false;
  *text = asText.bstrVal ? std::wstring(asText.bstrVal, SysStringLen(asText.bstrVal)) : L"";
  VariantClear(&asText);
  return true;
}

std::vector<std::wstring> ReadScriptArray(IDispatch* array, LONG count) {
  std::vector<std::wstring> out;
  for (LONG i = 0; i < count; ++i) {
    std::wstring text;
    if (GetScriptArrayElement(array, i, &text)) out.push_back(std::move(text));
  }
  return out;
}

HRESULT MakeStringArray(const std::vector<std::wstring>& texts, VARIANT* out) {
  SAFEARRAY* a = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(texts.size()));
  if (!a) return E_OUTOFMEMORY;
  for (LONG i = 0; i < static_cast<LONG>(texts.size()); ++i) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(texts[i].data(), static_cast<UINT>(texts[i].size()));
    HRESULT hr = SafeArrayPutElement(a, &i, &v);
    // SafeArrayPutElement stores its own copy of the string, so the local one is freed each round,
    // also when storing failed.
    VariantClear(&v);
    if (FAILED(hr)) {
      SafeArrayDestroy(a);
      return hr;
    }
  }
  // Cleared only once the array is complete, so a failure leaves the caller's VARIANT untouched;
  // it must be initialized beforehand.
  VariantClear(out);
  out->vt = VT_ARRAY | VT_VARIANT;
  out->parray = a;
  return S_OK;
}

}  // namespace velmora
