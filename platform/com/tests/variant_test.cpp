/*
 * Checks who owns what when a VARIANT is initialized, cleared and copied. Interfaces are followed
 * through their reference count and a flag set on destruction, strings through their pointers and
 * contents. By-reference values and unknown types are tested for the opposite: clearing or copying
 * them must leave the data alone.
 */
#include "counted_unknown.h"

#include <w32/com.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using comtest::Counted;

TEST(Variant, InitGivesAnEmptyValue) {
  VARIANT v;
  v.vt = VT_I4;
  v.lVal = 5;
  VariantInit(&v);
  EXPECT_EQ(v.vt, VT_EMPTY);
  EXPECT_EQ(v.llVal, 0);
  static_assert(sizeof(VARIANT) == 24, "64-bit VARIANT");
}

TEST(Variant, ClearReleasesTheInterfaceToZero) {
  bool destroyed = false;
  auto* obj = new Counted(&destroyed);
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_UNKNOWN;
  v.punkVal = obj;  // the variant takes the creator's reference
  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &v), S_OK);
  EXPECT_EQ(obj->refs, 2u);
  EXPECT_EQ(copy.punkVal, obj);
  ASSERT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);
  // The copy holds its own reference, so the object outlives the first variant.
  EXPECT_FALSE(destroyed);
  ASSERT_EQ(VariantClear(&copy), S_OK);
  EXPECT_TRUE(destroyed);
}

TEST(Variant, ClearLeavesWhatAByRefValuePointsTo) {
  bool destroyed = false;
  auto* obj = new Counted(&destroyed);
  IUnknown* held = obj;
  BSTR text = SysAllocString(L"kept");
  VARIANT refs[2];
  refs[0].vt = VT_BYREF | VT_UNKNOWN;
  refs[0].ppunkVal = &held;
  refs[1].vt = VT_BYREF | VT_BSTR;
  refs[1].pbstrVal = &text;
  for (auto& r : refs) {
    VARIANT copy;
    VariantInit(&copy);
    EXPECT_EQ(VariantCopy(&copy, &r), S_OK);
    // Copying a reference duplicates only the pointer, so both variants lead to the same variable.
    EXPECT_EQ(copy.byref, r.byref);
    EXPECT_EQ(VariantClear(&copy), S_OK);
    EXPECT_EQ(VariantClear(&r), S_OK);
  }
  // Two copies and two clears later the count is still the creator's 1, so the test has to release
  // it itself.
  EXPECT_EQ(obj->refs, 1u);
  EXPECT_STREQ(text, L"kept");
  SysFreeString(text);
  obj->Release();
  EXPECT_TRUE(destroyed);
}

TEST(Variant, CopyDuplicatesTextWithEmbeddedNuls) {
  // The NUL in the middle would cut a copy that stops at a terminator down to "a".
  const wchar_t raw[] = {L'a', L'\0', L'b'};
  VARIANT src;
  src.vt = VT_BSTR;
  src.bstrVal = SysAllocStringLen(raw, 3);
  VARIANT dst;
  dst.vt = VT_BSTR;
  dst.bstrVal = SysAllocString(L"old");  // freed by the copy
  ASSERT_EQ(VariantCopy(&dst, &src), S_OK);
  EXPECT_NE(dst.bstrVal, src.bstrVal);
  EXPECT_EQ(SysStringLen(dst.bstrVal), 3u);
  EXPECT_EQ(memcmp(dst.bstrVal, raw, sizeof raw), 0);
  // A self-copy must do nothing; clearing the destination first would free the string about to be
  // read.
  EXPECT_EQ(VariantCopy(&src, &src), S_OK);
  VariantClear(&src);
  VariantClear(&dst);
}

TEST(Variant, UnknownTypesAreRefusedAndLeftAlone) {
  // Several entries join valid parts in a refused way, such as VT_VARIANT without VT_BYREF.
  const VARTYPE bad[] = {15, 99, VT_ARRAY | VT_RECORD, VT_ARRAY | VT_BYREF | VT_I4, VT_VARIANT, VT_BYREF | VT_EMPTY, VT_RECORD};
  for (VARTYPE vt : bad) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    v.lVal = 7;
    EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE) << vt;
    EXPECT_EQ(v.vt, vt);
    VARIANT dst;
    VariantInit(&dst);
    EXPECT_EQ(VariantCopy(&dst, &v), DISP_E_BADVARTYPE) << vt;
    // The destination stays empty, so the type is checked before anything is written.
    EXPECT_EQ(dst.vt, VT_EMPTY);
  }
  EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

}  // namespace
