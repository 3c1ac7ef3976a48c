#include <w32/com.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

W32_DEFINE_GUID(kSample, 0x12345678, 0x9ABC, 0xDEF0, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF);

std::wstring Text(REFGUID g) {
  wchar_t buf[CHARS_IN_GUID];
  EXPECT_EQ(StringFromGUID2(g, buf, CHARS_IN_GUID), CHARS_IN_GUID);
  return buf;
}

TEST(Guid, LayoutAndComparison) {
  static_assert(sizeof(GUID) == 16, "");
  const BYTE* raw = reinterpret_cast<const BYTE*>(&kSample);
  EXPECT_EQ(raw[0], 0x78);  // Data1 in the host's (little-endian) order
  EXPECT_EQ(raw[8], 0x01);
  GUID copy = kSample;
  EXPECT_TRUE(IsEqualGUID(copy, kSample));
  EXPECT_TRUE(copy == kSample);
  copy.Data4[7] ^= 1;
  EXPECT_TRUE(copy != kSample);
  EXPECT_FALSE(IsEqualIID(IID_IUnknown, IID_IClassFactory));
}

TEST(Guid, TextFormRoundTrips) {
  struct {
    GUID guid;
    const wchar_t* text;
  } cases[] = {
      {kSample, L"{12345678-9ABC-DEF0-0123-456789ABCDEF}"},
      {IID_IUnknown, L"{00000000-0000-0000-C000-000000000046}"},
      {IID_IDispatch, L"{00020400-0000-0000-C000-000000000046}"},
      {GUID_NULL, L"{00000000-0000-0000-0000-000000000000}"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(Text(c.guid), c.text);
    GUID back;
    ASSERT_EQ(CLSIDFromString(c.text, &back), S_OK) << c.text;
    EXPECT_TRUE(back == c.guid);
    ASSERT_EQ(IIDFromString(c.text, &back), S_OK);
    EXPECT_TRUE(back == c.guid);
  }
  GUID lower;
  ASSERT_EQ(CLSIDFromString(L"{12345678-9abc-def0-0123-456789abcdef}", &lower), S_OK);
  EXPECT_TRUE(lower == kSample);
  GUID fromNull = kSample;
  EXPECT_EQ(CLSIDFromString(nullptr, &fromNull), S_OK);
  EXPECT_TRUE(fromNull == CLSID_NULL);

  LPOLESTR alloc = nullptr;
  ASSERT_EQ(StringFromCLSID(kSample, &alloc), S_OK);
  EXPECT_STREQ(alloc, L"{12345678-9ABC-DEF0-0123-456789ABCDEF}");
  CoTaskMemFree(alloc);
}

TEST(Guid, MalformedTextIsRefusedAndLeavesTheResult) {
  const wchar_t* bad[] = {
      L"",
      L"12345678-9ABC-DEF0-0123-456789ABCDEF",
      L"{12345678-9ABC-DEF0-0123-456789ABCDEF",
      L"{12345678-9ABC-DEF0-0123-456789ABCDEF}x",
      L"{12345678+9ABC-DEF0-0123-456789ABCDEF}",
      L"{1234567G-9ABC-DEF0-0123-456789ABCDEF}",
      L"{12345678-9ABC-DEF0-0123-456789ABCDE }",
      L"{123456789ABC-DEF0-0123-456789ABCDEF0}",
      L"Some.ProgId",
  };
  for (const wchar_t* text : bad) {
    GUID g = kSample;
    EXPECT_EQ(CLSIDFromString(text, &g), CO_E_CLASSSTRING) << text;
    EXPECT_EQ(IIDFromString(text, &g), E_INVALIDARG) << text;
    EXPECT_TRUE(g == kSample);
  }
  wchar_t small[CHARS_IN_GUID - 1];
  EXPECT_EQ(StringFromGUID2(kSample, small, CHARS_IN_GUID - 1), 0);
  EXPECT_EQ(StringFromGUID2(kSample, nullptr, CHARS_IN_GUID), 0);
}

TEST(Guid, CreatedGuidsAreRandomVersionFour) {
  std::set<std::wstring> seen;
  for (int i = 0; i < 200; ++i) {
    GUID g;
    ASSERT_EQ(CoCreateGuid(&g), S_OK);
    EXPECT_EQ(g.Data3 >> 12, 4);
    EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
    seen.insert(Text(g));
  }
  EXPECT_EQ(seen.size(), 200u);
  EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
}

}  // namespace
