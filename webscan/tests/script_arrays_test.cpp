#include "script_arrays.h"

#include <gtest/gtest.h>

#include <map>

namespace velmora {
namespace {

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

TEST(ScriptArrays, MissingElementsAreSkipped) {
  auto array = w32::MakeComObject<ScriptArray>();
  array->Put(0, L"first");
  array->Put(2, L"third");
  auto texts = ReadScriptArray(array.Get(), 3);
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"first", L"third"}));
  EXPECT_TRUE(ReadScriptArray(nullptr, 3).empty());
  std::wstring text;
  EXPECT_FALSE(GetScriptArrayElement(array.Get(), -1, &text));
  // a number element comes as its text
  VARIANT n;
  VariantInit(&n);
  n.vt = VT_I4;
  n.lVal = 42;
  array->items[1] = n;
  EXPECT_TRUE(GetScriptArrayElement(array.Get(), 1, &text));
  EXPECT_EQ(text, L"42");
}

TEST(ScriptArrays, StringArraysAreVariantsOfBstrsEvenWhenEmpty) {
  VARIANT out;
  VariantInit(&out);
  ASSERT_EQ(MakeStringArray({}, &out), S_OK);
  EXPECT_EQ(out.vt, VT_ARRAY | VT_VARIANT);
  LONG lo = 1, hi = 1;
  SafeArrayGetLBound(out.parray, 1, &lo);
  SafeArrayGetUBound(out.parray, 1, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, -1);
  ASSERT_EQ(MakeStringArray({L"a", L"扫描"}, &out), S_OK);
  LONG i = 1;
  VARIANT v;
  VariantInit(&v);
  ASSERT_EQ(SafeArrayGetElement(out.parray, &i, &v), S_OK);
  EXPECT_EQ(v.vt, VT_BSTR);
  EXPECT_STREQ(v.bstrVal, L"扫描");
  VariantClear(&v);
  VariantClear(&out);
}

}  // namespace
}  // namespace velmora
