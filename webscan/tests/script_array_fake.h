// A page's script array for the control's tests.
#pragma once

#include <w32/com.h>

#include <map>
#include <string>
#include <vector>

namespace velmora {

// A page's array object: element i is the property named "i".
class ScriptArray : public w32::ComObject<IDispatch> {
 public:
  std::map<int, VARIANT> items;
  ~ScriptArray() override {
    for (auto& [i, v] : items) VariantClear(&v);
  }
  void Put(int i, const wchar_t* text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
    items[i] = v;
  }
  STDMETHODIMP GetTypeInfoCount(UINT* n) override { *n = 0; return S_OK; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
    int i = std::stoi(names[0]);
    if (!items.count(i)) return DISP_E_UNKNOWNNAME;
    ids[0] = 1000 + i;
    return S_OK;
  }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result,
                      EXCEPINFO*, UINT*) override {
    if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    return VariantCopy(result, &items.at(id - 1000));
  }
};

// A method argument holding a new array of `texts`; VariantClear releases it.
inline VARIANT ScriptArrayArgument(const std::vector<const wchar_t*>& texts) {
  auto array = w32::MakeComObject<ScriptArray>();
  for (size_t i = 0; i < texts.size(); ++i) array->Put(static_cast<int>(i), texts[i]);
  VARIANT arg;
  VariantInit(&arg);
  arg.vt = VT_DISPATCH;
  arg.pdispVal = array.Get();
  arg.pdispVal->AddRef();
  return arg;
}

}  // namespace velmora
