/*
 * Checks conversions between UTF-16 text and bytes: ANSI, taken as GBK, then UTF-8, then the font
 * character sets picked by code 0 to 12. Two policies meet here: the ANSI conversions put a
 * substitute where a character does not fit, while UTF-8 and the font sets give an empty string
 * for the whole text. Bytes and Units copy by stored length, so a comparison also catches a wrong
 * length.
 */
#include "base/ca_charset.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Bytes(const CCA_String& s) { return std::string(s.GetCStr(), s.GetLength()); }
std::u16string Units(const CCA_WString& s) { return std::u16string(s.GetCStr(), s.GetLength()); }

TEST(CA_Charset, AnsiIsGbk) {
  EXPECT_EQ(0, CA_AnsiToWide(nullptr).GetRefCount());
  EXPECT_EQ(0, CA_AnsiToWide("").GetRefCount());
  // The literal is split because a hex escape takes all hex digits after it: "\xC4a" would be one
  // escape, not a byte and a letter.
  EXPECT_EQ(u"中文a", Units(CA_AnsiToWide("\xD6\xD0\xCE\xC4" "a")));
  EXPECT_EQ("\xD6\xD0\xCE\xC4" "a", Bytes(CA_WideToAnsi(u"中文a")));
  EXPECT_EQ("\xD6", Bytes(CA_WideToAnsi(u"中文", -1)).substr(0, 1));
  // The length counts UTF-16 units, not bytes: one unit gives two GBK bytes. The -1 above measures
  // up to the terminator.
  EXPECT_EQ("\xD6\xD0", Bytes(CA_WideToAnsi(u"中文", 1)));
}

TEST(CA_Charset, AnsiFollowsTheWindowsRules) {
  // A character GBK cannot hold becomes the default character; so does a
  // lone surrogate and a pair outside the set.
  EXPECT_EQ("a?b", Bytes(CA_WideToAnsi(u"a\x0E01" u"b")));
  EXPECT_EQ("a?b", Bytes(CA_WideToAnsi(u"a\xD800" u"b")));
  // The pair is two units but one character, so it yields a single question mark.
  EXPECT_EQ("a?b", Bytes(CA_WideToAnsi(u"a\U0001F600b")));
  // An invalid GBK sequence becomes U+FFFD.
  EXPECT_EQ(u"a\xFFFD", Units(CA_AnsiToWide("a\x81")));
}

TEST(CA_Charset, Utf8IsStrict) {
  CCA_String utf8 = CA_WideToUTF8(u"中");
  EXPECT_EQ("\xE4\xB8\xAD", Bytes(utf8));
  EXPECT_EQ(u"中", Units(CA_UTF8ToWide(utf8)));
  EXPECT_EQ(u"\U0001F600", Units(CA_UTF8ToWide("\xF0\x9F\x98\x80")));
  EXPECT_TRUE(CA_WideToUTF8(u"a\xD800").IsEmpty()) << "lone high surrogate";
  EXPECT_TRUE(CA_WideToUTF8(u"\xDC00z").IsEmpty()) << "lone low surrogate";
  EXPECT_TRUE(CA_UTF8ToWide("a\xC3").IsEmpty());
  EXPECT_TRUE(CA_UTF8ToWide(nullptr).IsEmpty());
}

TEST(CA_Charset, FontCharacterSets) {
  struct Case {
    int code;
    const char16_t* text;
    const char* bytes;
  } cases[] = {
      {0, u"é€", "\xE9\x80"},       {1, u"ب", "\xC8"},         {2, u"Ω", "\xD9"},
      {3, u"א", "\xE0"},            {4, u"Ж", "\xC6"},         {5, u"ก", "\xA1"},
      {6, u"ğ", "\xF0"},            {7, u"中", "\xD6\xD0"},    {8, u"中", "\xD6\xD0"},
      {9, u"中", "\xA4\xA4"},       {10, u"あ", "\x82\xA0"},   {11, u"한", "\xC7\xD1"},
      {12, u"한", "\xD0\x65"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(c.bytes, CA_WideToCharset(c.code, c.text).GetCStr()) << c.code;
    ASSERT_NE(nullptr, CA_CharsetIconvName(c.code));
  }
  EXPECT_TRUE(CA_WideToCharset(13, u"a").IsEmpty());
  EXPECT_TRUE(CA_WideToCharset(-1, u"a").IsEmpty());
  EXPECT_TRUE(CA_WideToCharset(0, u"a中b").IsEmpty()) << "no partial text";
  // The first byte lands in the low half: bytes D6 D0 become 0xD0D6.
  EXPECT_EQ(0xD0D6u, CA_UnicodeToCharCode(8, u'中'));
  EXPECT_EQ(0x41u, CA_UnicodeToCharCode(0, u'A'));
  // Zero is the result for a null character as well as for one the set lacks, so callers cannot
  // tell them apart.
  EXPECT_EQ(0u, CA_UnicodeToCharCode(8, 0));
  EXPECT_EQ(0u, CA_UnicodeToCharCode(0, u'中'));
}

TEST(CA_Charset, WCharEdges) {
  EXPECT_EQ(u"a中\U0001F600", Units(CA_WCharToWide(L"a中\U0001F600")));
  EXPECT_EQ(L"a中\U0001F600", CA_WideToWChar(u"a中\U0001F600"));
  EXPECT_TRUE(CA_WCharToWide(nullptr).IsEmpty());
}

}  // namespace
