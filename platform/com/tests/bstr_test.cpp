#include <w32/com.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

uint32_t Prefix(BSTR s) {
  uint32_t n;
  memcpy(&n, reinterpret_cast<const char*>(s) - 4, 4);
  return n;
}

TEST(Bstr, LengthInBytesSitsBeforeTheText) {
  BSTR s = SysAllocString(L"abc");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Prefix(s), 3 * sizeof(wchar_t));
  EXPECT_EQ(SysStringLen(s), 3u);
  EXPECT_EQ(SysStringByteLen(s), 12u);
  EXPECT_EQ(s[3], L'\0');
  EXPECT_STREQ(s, L"abc");
  SysFreeString(s);

  BSTR empty = SysAllocString(L"");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SysStringLen(empty), 0u);
  EXPECT_EQ(empty[0], L'\0');
  SysFreeString(empty);
}

TEST(Bstr, EmbeddedNulsAreKept) {
  const wchar_t text[] = {L'a', L'\0', L'b', L'\0', L'c'};
  BSTR s = SysAllocStringLen(text, 5);
  EXPECT_EQ(SysStringLen(s), 5u);
  EXPECT_EQ(memcmp(s, text, sizeof text), 0);
  EXPECT_EQ(s[5], L'\0');
  SysFreeString(s);
}

TEST(Bstr, ByteLengthNeedNotBeWholeCharacters) {
  BSTR s = SysAllocStringByteLen("xyz", 3);
  EXPECT_EQ(SysStringByteLen(s), 3u);
  EXPECT_EQ(SysStringLen(s), 0u);
  EXPECT_EQ(memcmp(s, "xyz", 4), 0);  // the bytes and a NUL after them
  SysFreeString(s);

  BSTR zeroed = SysAllocStringLen(nullptr, 4);
  ASSERT_NE(zeroed, nullptr);
  EXPECT_EQ(SysStringLen(zeroed), 4u);
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(zeroed[i], L'\0');
  SysFreeString(zeroed);
}

TEST(Bstr, NullAndReallocation) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  SysFreeString(nullptr);
  EXPECT_EQ(SysAllocStringLen(L"x", 0xFFFFFFFFu), nullptr);

  BSTR s = SysAllocString(L"first");
  ASSERT_TRUE(SysReAllocString(&s, L"second one"));
  EXPECT_STREQ(s, L"second one");
  EXPECT_EQ(SysStringLen(s), 10u);
  // The new text may come from the old string itself.
  ASSERT_TRUE(SysReAllocStringLen(&s, s + 7, 3));
  EXPECT_STREQ(s, L"one");
  EXPECT_TRUE(SysReAllocString(&s, nullptr));
  EXPECT_EQ(s, nullptr);
  EXPECT_FALSE(SysReAllocString(nullptr, L"x"));
}

}  // namespace
