/*
 * Exercises the SAFEARRAY calls and the way an array behaves inside a VARIANT. The first test
 * follows one vector of strings from creation through element copies and bounds to a VARIANT that
 * takes it over, copies it and frees it. The others cover zero-length vectors, locking, refused
 * shapes, a nonzero lower bound and refused conversions. Each test builds its own arrays, so the
 * tests share no state and can run in any order.
 */
#include <w32/com.h>

#include <gtest/gtest.h>

namespace {

TEST(SafeArray, VectorOfVariantsCopiesAndFreesItsStrings) {
  SAFEARRAY* a = SafeArrayCreateVector(VT_VARIANT, 0, 2);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(SafeArrayGetDim(a), 1u);
  VARTYPE vt = 0;
  EXPECT_EQ(SafeArrayGetVartype(a, &vt), S_OK);
  EXPECT_EQ(vt, VT_VARIANT);
  for (LONG i = 0; i < 2; ++i) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(i ? L"two" : L"one");
    // Put stores a copy of the string, so clearing v right after does not disturb the element; the
    // reads of "two" below depend on that.
    EXPECT_EQ(SafeArrayPutElement(a, &i, &v), S_OK);
    VariantClear(&v);
  }
  // The bounds are inclusive: two elements from 0 give 0 and 1, which makes index 2 the first bad
  // one.
  LONG lo = -1, hi = -1, bad = 2;
  EXPECT_EQ(SafeArrayGetLBound(a, 1, &lo), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(a, 1, &hi), S_OK);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 1);
  VARIANT out;
  VariantInit(&out);
  EXPECT_EQ(SafeArrayGetElement(a, &bad, &out), DISP_E_BADINDEX);
  LONG one = 1;
  EXPECT_EQ(SafeArrayGetElement(a, &one, &out), S_OK);
  EXPECT_STREQ(out.bstrVal, L"two");
  VariantClear(&out);

  // a VARIANT holding the array copies and frees it whole
  VARIANT holder, copy;
  VariantInit(&holder);
  VariantInit(&copy);
  holder.vt = VT_ARRAY | VT_VARIANT;
  // From here holder owns the array, so a is never destroyed directly; clearing holder does it.
  holder.parray = a;
  EXPECT_EQ(VariantCopy(&copy, &holder), S_OK);
  EXPECT_NE(copy.parray, a);
  EXPECT_EQ(VariantClear(&holder), S_OK);
  // The copy must still read back after the original array is gone, which shows that the strings
  // were duplicated too.
  EXPECT_EQ(SafeArrayGetElement(copy.parray, &one, &out), S_OK);
  EXPECT_STREQ(out.bstrVal, L"two");
  VariantClear(&out);
  EXPECT_EQ(VariantClear(&copy), S_OK);
}

TEST(SafeArray, EmptyVectorsLocksAndRefusals) {
  SAFEARRAY* empty = SafeArrayCreateVector(VT_VARIANT, 0, 0);
  ASSERT_NE(empty, nullptr);
  LONG hi = 0;
  EXPECT_EQ(SafeArrayGetUBound(empty, 1, &hi), S_OK);
  // The upper bound is lower + count - 1, so a zero-length vector gives 0 + 0 - 1 = -1.
  EXPECT_EQ(hi, -1);
  void* data = nullptr;
  EXPECT_EQ(SafeArrayAccessData(empty, &data), S_OK);
  // Access holds a lock until the matching unaccess; destroying in between is refused and leaves
  // the array usable.
  EXPECT_EQ(SafeArrayDestroy(empty), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(SafeArrayUnaccessData(empty), S_OK);
  EXPECT_EQ(SafeArrayDestroy(empty), S_OK);

  SAFEARRAYBOUND two[2] = {{1, 0}, {1, 0}};
  EXPECT_EQ(SafeArrayCreate(VT_I4, 2, two), nullptr);
  EXPECT_EQ(SafeArrayCreateVector(VT_RECORD, 0, 1), nullptr);

  // With lower bound 5 and one element, 5 is the only valid index; indices count from the bound
  // and not from zero.
  SAFEARRAY* longs = SafeArrayCreateVector(VT_I4, 5, 1);
  LONG at = 5, value = 42, back = 0;
  EXPECT_EQ(SafeArrayPutElement(longs, &at, &value), S_OK);
  EXPECT_EQ(SafeArrayGetElement(longs, &at, &back), S_OK);
  EXPECT_EQ(back, 42);
  SafeArrayDestroy(longs);
}

TEST(SafeArray, ArraysConvertToNothingElse) {
  VARIANT holder, out;
  VariantInit(&holder);
  VariantInit(&out);
  holder.vt = VT_ARRAY | VT_VARIANT;
  holder.parray = SafeArrayCreateVector(VT_VARIANT, 0, 0);
  EXPECT_EQ(VariantChangeType(&out, &holder, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
  VariantClear(&holder);
}

}  // namespace
