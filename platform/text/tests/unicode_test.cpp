/*
 * Checks the conversions between UTF-8, UTF-16 and wide text, and the validity tests, with
 * well-formed and malformed input.
 */
#include <w32/unicode.h>

#include <gtest/gtest.h>

TEST(Unicode, RoundTripsAcrossTheThreeForms) {
  // Characters of 1, 3, 4 and 1 bytes: 9 bytes become 4 wide characters, as wchar_t holds a whole
  // code point here.
  const std::string utf8 = "A\xE4\xB8\xAD\xF0\x9F\x98\x80z";  // A 中 😀 z
  std::wstring wide = w32::Utf8ToWide(utf8);
  ASSERT_EQ(wide.size(), 4u);
  EXPECT_EQ(wide[1], L'\u4E2D');
  EXPECT_EQ(static_cast<char32_t>(wide[2]), U'\U0001F600');
  std::u16string u16 = w32::WideToUtf16(wide);
  ASSERT_EQ(u16.size(), 5u);  // surrogate pair
  EXPECT_EQ(w32::Utf16ToWide(u16), wide);
  EXPECT_EQ(w32::WideToUtf8(wide), utf8);
  EXPECT_EQ(w32::Utf16ToUtf8(w32::Utf8ToUtf16(utf8)), utf8);
}

// The number of U+FFFD matters as well: 0xC0 can start no sequence and 0xA0 may not follow 0xED,
// so each byte of those cases is replaced separately.
TEST(Unicode, MalformedInputBecomesReplacementCharacter) {
  struct {
    const char* in;
    const wchar_t* out;
  } cases[] = {
      {"\xC3", L"\uFFFD"},                  // cut-off sequence
      {"a\x80" "b", L"a\uFFFDb"},           // lone continuation byte
      {"\xC0\xAF", L"\uFFFD\uFFFD"},        // overlong '/'
      {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {"\xFF", L"\uFFFD"},
  };
  for (auto& c : cases) EXPECT_EQ(w32::Utf8ToWide(c.in), c.out) << c.in;
  // A lone surrogate in UTF-16 also becomes U+FFFD.
  EXPECT_EQ(w32::Utf16ToWide(std::u16string(1, u'\xD800')), L"\uFFFD");
}

TEST(Unicode, ValidityChecks) {
  EXPECT_TRUE(w32::IsValidUtf8(""));
  EXPECT_TRUE(w32::IsValidUtf8("a\xE4\xB8\xAD\xEF\xBF\xBD"));  // a real U+FFFD is fine
  for (const char* bad : {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xFF", "a\x80"})
    EXPECT_FALSE(w32::IsValidUtf8(bad)) << bad;
  EXPECT_TRUE(w32::IsValidWide(L"a\u4E2D\U0001F600"));
  EXPECT_FALSE(w32::IsValidWide(std::wstring(1, static_cast<wchar_t>(0xD800))));
  // One past U+10FFFF, the last code point.
  EXPECT_FALSE(w32::IsValidWide(std::wstring(1, static_cast<wchar_t>(0x110000))));
}
