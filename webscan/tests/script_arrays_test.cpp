/*
 * Checks both directions between a page's array object and C++ strings: reading elements through
 * the fake's IDispatch, where failures are skipped, and building a SAFEARRAY of VARIANTs to hand
 * back.
 */
#include "script_arrays.h"

#include "script_array_fake.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(ScriptArrays, MissingElementsAreSkipped) {
  auto array = w32::MakeComObject<ScriptArray>();
  array->Put(0, L"first");
  // Index 1 stays unset, so the fake's GetIDsOfNames answers DISP_E_UNKNOWNNAME for it and the
  // reader has to go on to index 2.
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
  // Both bounds start at 1 so that the expected 0 and -1 can only come from the calls.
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
