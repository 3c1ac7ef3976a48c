/*
 * Checks VariantChangeType against a table of conversions, then tests the ownership cases that a
 * table cannot express. For each row a builder fills a source, the conversion writes into a
 * destination preset to a marker value, and the result is compared by HRESULT, type and text. Show
 * turns each target type into text, so one expected string serves them all. The later tests cover
 * conversion in place, sources held by reference, same-type copies and reference counts of
 * interfaces.
 */
#include "counted_unknown.h"

#include <w32/com.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

using comtest::Counted;

// A VARIANT that frees itself.
struct Var {
  VARIANT v;
  Var() { VariantInit(&v); }
  ~Var() { VariantClear(&v); }
  // Two Vars with the same BSTR or interface would both free it on destruction, so copying is
  // ruled out.
  Var(const Var&) = delete;
  Var& operator=(const Var&) = delete;
};

// Builders for source values.
void I4(VARIANT* v, LONG x) { v->vt = VT_I4; v->lVal = x; }
// Like the other builders, this overwrites the fields without clearing them, so the target must
// own nothing beforehand.
void I2(VARIANT* v, SHORT x) { v->vt = VT_I2; v->iVal = x; }
void UI1(VARIANT* v, BYTE x) { v->vt = VT_UI1; v->bVal = x; }
void UI4(VARIANT* v, ULONG x) { v->vt = VT_UI4; v->ulVal = x; }
void R8(VARIANT* v, double x) { v->vt = VT_R8; v->dblVal = x; }
void R4(VARIANT* v, float x) { v->vt = VT_R4; v->fltVal = x; }
// Stores VARIANT_TRUE, which is -1, rather than the C++ value 1.
void Bool(VARIANT* v, bool x) { v->vt = VT_BOOL; v->boolVal = x ? VARIANT_TRUE : VARIANT_FALSE; }
// Allocates the string, which then belongs to the VARIANT; the enclosing Var frees it.
void Text(VARIANT* v, const wchar_t* s) { v->vt = VT_BSTR; v->bstrVal = SysAllocString(s); }
void Empty(VARIANT* v) { v->vt = VT_EMPTY; }
void Null(VARIANT* v) { v->vt = VT_NULL; }
void Error(VARIANT* v, SCODE x) { v->vt = VT_ERROR; v->scode = x; }

// The converted value as text, to compare every target type in one table.
std::wstring Show(const VARIANT& v) {
  // Reads only the union member that matches vt. The narrow integers promote to int, so a VT_I1 or
  // VT_UI1 prints as a number and not as a character.
  switch (v.vt) {
    case VT_EMPTY: return L"empty";
    case VT_NULL: return L"null";
    case VT_I1: return std::to_wstring(v.cVal);
    case VT_I2: return std::to_wstring(v.iVal);
    case VT_I4: return std::to_wstring(v.lVal);
    case VT_INT: return std::to_wstring(v.intVal);
    case VT_I8: return std::to_wstring(v.llVal);
    case VT_UI1: return std::to_wstring(v.bVal);
    case VT_UI2: return std::to_wstring(v.uiVal);
    case VT_UI4: return std::to_wstring(v.ulVal);
    case VT_UINT: return std::to_wstring(v.uintVal);
    case VT_UI8: return std::to_wstring(v.ullVal);
    // to_wstring prints six decimals, so 0.5 shows as 0.500000 and expected strings for reals must
    // be written that way.
    case VT_R4: return std::to_wstring(v.fltVal);
    case VT_R8: return std::to_wstring(v.dblVal);
    case VT_BOOL: return std::to_wstring(v.boolVal);
    case VT_ERROR: return std::to_wstring(v.scode);
    // The quotes tell empty text from no text, and the explicit length keeps any embedded NUL in
    // the comparison.
    case VT_BSTR: return L"'" + std::wstring(v.bstrVal, SysStringLen(v.bstrVal)) + L"'";
    // No expected string in the table is "?", so a result of an unlisted type fails the
    // comparison.
    default: return L"?";
  }
}

// One conversion: how to build the source, what to ask for and what must come back.
struct Case {
  // Printed when a check fails, since all rows run inside a single test. It labels the row and
  // need not quote the input exactly: the row named 'True' feeds " true " with spaces.
  const char* what;
  // A plain function pointer, so a row's lambda cannot capture; the values must be written inside
  // it.
  void (*make)(VARIANT*);
  VARTYPE to;
  HRESULT hr;
  const wchar_t* shown;  // expected value when hr is S_OK
  // Defaults to no flags, so only the rows that ask for VARIANT_ALPHABOOL spell it out.
  USHORT flags = 0;
};

const Case kCases[] = {
    // integers between widths
    {"I4 to I2", [](VARIANT* v) { I4(v, -1234); }, VT_I2, S_OK, L"-1234"},
    {"I4 too big for I2", [](VARIANT* v) { I4(v, 40000); }, VT_I2, DISP_E_OVERFLOW, nullptr},
    {"I4 negative to UI4", [](VARIANT* v) { I4(v, -1); }, VT_UI4, DISP_E_OVERFLOW, nullptr},
    {"UI4 above I4", [](VARIANT* v) { UI4(v, 0x80000000u); }, VT_I4, DISP_E_OVERFLOW, nullptr},
    {"UI1 to I4", [](VARIANT* v) { UI1(v, 200); }, VT_I4, S_OK, L"200"},
    {"I2 to UI1 too big", [](VARIANT* v) { I2(v, 256); }, VT_UI1, DISP_E_OVERFLOW, nullptr},
    {"I4 to I8", [](VARIANT* v) { I4(v, -7); }, VT_I8, S_OK, L"-7"},
    {"I4 to INT", [](VARIANT* v) { I4(v, 7); }, VT_INT, S_OK, L"7"},
    {"I4 to I1 edge", [](VARIANT* v) { I4(v, -128); }, VT_I1, S_OK, L"-128"},
    // reals to integers round half to even
    {"2.5 to I4", [](VARIANT* v) { R8(v, 2.5); }, VT_I4, S_OK, L"2"},
    {"3.5 to I4", [](VARIANT* v) { R8(v, 3.5); }, VT_I4, S_OK, L"4"},
    {"-2.5 to I4", [](VARIANT* v) { R8(v, -2.5); }, VT_I4, S_OK, L"-2"},
    {"2.6 to I2", [](VARIANT* v) { R8(v, 2.6); }, VT_I2, S_OK, L"3"},
    {"R8 too big for I4", [](VARIANT* v) { R8(v, 3e9); }, VT_I4, DISP_E_OVERFLOW, nullptr},
    {"R8 NaN to I4", [](VARIANT* v) { R8(v, std::nan("")); }, VT_I4, DISP_E_OVERFLOW, nullptr},
    {"R8 too big for R4", [](VARIANT* v) { R8(v, 1e300); }, VT_R4, DISP_E_OVERFLOW, nullptr},
    {"R4 to R8", [](VARIANT* v) { R4(v, 0.5f); }, VT_R8, S_OK, L"0.500000"},
    // booleans
    {"true to I4", [](VARIANT* v) { Bool(v, true); }, VT_I4, S_OK, L"-1"},
    {"true to UI1", [](VARIANT* v) { Bool(v, true); }, VT_UI1, S_OK, L"255"},
    {"false to R8", [](VARIANT* v) { Bool(v, false); }, VT_R8, S_OK, L"0.000000"},
    {"5 to BOOL", [](VARIANT* v) { I4(v, 5); }, VT_BOOL, S_OK, L"-1"},
    {"0.0 to BOOL", [](VARIANT* v) { R8(v, 0.0); }, VT_BOOL, S_OK, L"0"},
    {"true to BSTR", [](VARIANT* v) { Bool(v, true); }, VT_BSTR, S_OK, L"'-1'"},
    {"true to BSTR alpha", [](VARIANT* v) { Bool(v, true); }, VT_BSTR, S_OK, L"'True'",
     VARIANT_ALPHABOOL},
    {"false to BSTR alpha", [](VARIANT* v) { Bool(v, false); }, VT_BSTR, S_OK, L"'False'",
     VARIANT_ALPHABOOL},
    {"'True' to BOOL", [](VARIANT* v) { Text(v, L" true "); }, VT_BOOL, S_OK, L"-1"},
    {"'False' to BOOL", [](VARIANT* v) { Text(v, L"FALSE"); }, VT_BOOL, S_OK, L"0"},
    {"'2' to BOOL", [](VARIANT* v) { Text(v, L"2"); }, VT_BOOL, S_OK, L"-1"},
    {"'yes' to BOOL", [](VARIANT* v) { Text(v, L"yes"); }, VT_BOOL, DISP_E_TYPEMISMATCH, nullptr},
    // numbers to text
    {"I4 to BSTR", [](VARIANT* v) { I4(v, -42); }, VT_BSTR, S_OK, L"'-42'"},
    {"UI4 to BSTR", [](VARIANT* v) { UI4(v, 4000000000u); }, VT_BSTR, S_OK, L"'4000000000'"},
    {"R8 to BSTR", [](VARIANT* v) { R8(v, 1.5); }, VT_BSTR, S_OK, L"'1.5'"},
    {"R8 third to BSTR", [](VARIANT* v) { R8(v, 1.0 / 3); }, VT_BSTR, S_OK, L"'0.333333333333333'"},
    {"R8 large to BSTR", [](VARIANT* v) { R8(v, 1e20); }, VT_BSTR, S_OK, L"'1E+20'"},
    {"R4 to BSTR", [](VARIANT* v) { R4(v, 0.1f); }, VT_BSTR, S_OK, L"'0.1'"},
    // text to numbers
    {"'123' to I4", [](VARIANT* v) { Text(v, L" 123 "); }, VT_I4, S_OK, L"123"},
    {"'-8' to I2", [](VARIANT* v) { Text(v, L"-8"); }, VT_I2, S_OK, L"-8"},
    {"'2.5' to I4", [](VARIANT* v) { Text(v, L"2.5"); }, VT_I4, S_OK, L"2"},
    {"'1e3' to I4", [](VARIANT* v) { Text(v, L"1e3"); }, VT_I4, S_OK, L"1000"},
    {"'0.25' to R8", [](VARIANT* v) { Text(v, L"0.25"); }, VT_R8, S_OK, L"0.250000"},
    {"'70000' to I2", [](VARIANT* v) { Text(v, L"70000"); }, VT_I2, DISP_E_OVERFLOW, nullptr},
    {"'-1' to UI4", [](VARIANT* v) { Text(v, L"-1"); }, VT_UI4, DISP_E_OVERFLOW, nullptr},
    {"'abc' to I4", [](VARIANT* v) { Text(v, L"abc"); }, VT_I4, DISP_E_TYPEMISMATCH, nullptr},
    {"'' to I4", [](VARIANT* v) { Text(v, L""); }, VT_I4, DISP_E_TYPEMISMATCH, nullptr},
    {"'12x' to I4", [](VARIANT* v) { Text(v, L"12x"); }, VT_I4, DISP_E_TYPEMISMATCH, nullptr},
    {"'inf' to R8", [](VARIANT* v) { Text(v, L"inf"); }, VT_R8, DISP_E_TYPEMISMATCH, nullptr},
    {"'1e999' to R8", [](VARIANT* v) { Text(v, L"1e999"); }, VT_R8, DISP_E_OVERFLOW, nullptr},
    {"big text to UI8", [](VARIANT* v) { Text(v, L"18446744073709551615"); }, VT_UI8, S_OK,
     L"18446744073709551615"},
    // empty, null, error
    {"empty to I4", Empty, VT_I4, S_OK, L"0"},
    {"empty to BSTR", Empty, VT_BSTR, S_OK, L"''"},
    {"empty to BOOL", Empty, VT_BOOL, S_OK, L"0"},
    {"null to I4", Null, VT_I4, DISP_E_TYPEMISMATCH, nullptr},
    {"null to BSTR", Null, VT_BSTR, DISP_E_TYPEMISMATCH, nullptr},
    {"null to empty", Null, VT_EMPTY, S_OK, L"empty"},
    {"I4 to null", [](VARIANT* v) { I4(v, 1); }, VT_NULL, DISP_E_TYPEMISMATCH, nullptr},
    {"error to I4", [](VARIANT* v) { Error(v, 5); }, VT_I4, DISP_E_TYPEMISMATCH, nullptr},
    {"I4 to error", [](VARIANT* v) { I4(v, 5); }, VT_ERROR, DISP_E_TYPEMISMATCH, nullptr},
    {"error to error", [](VARIANT* v) { Error(v, 5); }, VT_ERROR, S_OK, L"5"},
    // targets that are not conversions
    {"to an array", [](VARIANT* v) { I4(v, 1); }, VT_ARRAY | VT_I4, DISP_E_TYPEMISMATCH, nullptr},
    {"to a reference", [](VARIANT* v) { I4(v, 1); }, VT_BYREF | VT_I4, DISP_E_TYPEMISMATCH, nullptr},
    {"to an unknown type", [](VARIANT* v) { I4(v, 1); }, 99, DISP_E_BADVARTYPE, nullptr},
};

TEST(VariantChangeType, Conversions) {
  for (const Case& c : kCases) {
    // A fresh pair for each row, so nothing one conversion leaves behind reaches the next, and
    // both are freed at the end of the round.
    Var src, dst;
    c.make(&src.v);
    // The marker is a number and owns nothing, so it can be written straight into the fields.
    dst.v.vt = VT_I4;
    dst.v.lVal = 4321;  // a failure must leave this
    HRESULT hr = VariantChangeType(&dst.v, &src.v, c.flags, c.to);
    EXPECT_EQ(hr, c.hr) << c.what;
    // The test on shown avoids comparing with a null string when a row that should fail succeeds;
    // the HRESULT check has reported it already.
    if (hr == S_OK && c.shown) {
      EXPECT_EQ(dst.v.vt, c.to) << c.what;
      EXPECT_EQ(Show(dst.v), c.shown) << c.what;
    } else if (FAILED(hr)) {
      // Type and value are both checked, because a half-finished write could change either one
      // alone.
      EXPECT_EQ(dst.v.vt, VT_I4) << c.what;
      EXPECT_EQ(dst.v.lVal, 4321) << c.what;
    }
  }
}

TEST(VariantChangeType, InPlaceAndByReference) {
  Var v;
  Text(&v.v, L"77");
  // Source and destination are the same VARIANT, so the text must be read in full before the
  // destination is cleared.
  ASSERT_EQ(VariantChangeType(&v.v, &v.v, 0, VT_I4), S_OK);  // the text is freed
  EXPECT_EQ(v.v.vt, VT_I4);
  EXPECT_EQ(v.v.lVal, 77);

  LONG target = 12;
  // A plain VARIANT is enough here: it only points at target and owns nothing that needs freeing.
  VARIANT ref;
  ref.vt = VT_BYREF | VT_I4;
  ref.plVal = &target;
  Var out;
  // The reference is followed, so the text comes from the 12 in target.
  ASSERT_EQ(VariantChangeType(&out.v, &ref, 0, VT_BSTR), S_OK);
  EXPECT_STREQ(out.v.bstrVal, L"12");

  // Same type: a copy of its own.
  Var text, copy;
  Text(&text.v, L"same");
  ASSERT_EQ(VariantChangeType(&copy.v, &text.v, 0, VT_BSTR), S_OK);
  // Different pointers prove a second allocation; with a shared one both Vars would free the same
  // string.
  EXPECT_NE(copy.v.bstrVal, text.v.bstrVal);
  EXPECT_STREQ(copy.v.bstrVal, L"same");
}

TEST(VariantChangeType, InterfacesKeepTheirCountsRight) {
  bool destroyed = false;
  auto* obj = new Counted(&destroyed);
  {
    Var unk;
    unk.v.vt = VT_UNKNOWN;
    // The variant takes over the creator's reference without an AddRef, so the count is still 1
    // here.
    unk.v.punkVal = obj;
    Var other;
    ASSERT_EQ(VariantChangeType(&other.v, &unk.v, 0, VT_UNKNOWN), S_OK);  // a copy
    // One reference for unk and one for other.
    EXPECT_EQ(obj->refs, 2u);
    Var asDispatch;
    // Counted offers no IDispatch, and the failed query must not leave a reference behind.
    EXPECT_EQ(VariantChangeType(&asDispatch.v, &unk.v, 0, VT_DISPATCH), E_NOINTERFACE);
    Var asNumber;
    EXPECT_EQ(VariantChangeType(&asNumber.v, &unk.v, 0, VT_I4), DISP_E_TYPEMISMATCH);
    // Still 2 after both failures: neither one leaked or dropped a reference.
    EXPECT_EQ(obj->refs, 2u);
  }
  // Leaving the block clears other and unk, which takes the count from 2 to 0.
  EXPECT_TRUE(destroyed);
}

}  // namespace
