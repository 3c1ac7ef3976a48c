/*
 * Runs the static conversions and classifiers of CStringAndFilePro over the same two Chinese
 * characters in GBK and in UTF-8. The expected bytes hold where GetACP() returns 936, because
 * kAnsi, GBK2UTF8, UTF82GBK, IsGBK and CheckACP all use that page. The int conversions return 0
 * for success, 1 for bad arguments or lack of room, and 4 for text that does not survive. Sizes
 * include the terminator, so many cases come in pairs, one at the exact size and one a unit short.
 */
#include "StringAndFilePro.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>

namespace {

using S = CStringAndFilePro;
constexpr unsigned kAnsi = 0xFFFFFFFFu;
const char kZhongGbk[] = "\xD6\xD0\xCE\xC4";          // 中文 in GBK
const char kZhongUtf8[] = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文 in UTF-8

TEST(TextConversion, WideToCodePages) {
  char out[16];
  EXPECT_EQ(S::ConvertWChar2Char(L"\u4E2D\u6587", out, 16, kAnsi), 0);
  EXPECT_STREQ(out, kZhongGbk);
  EXPECT_EQ(S::ConvertWChar2Char(L"\u4E2D\u6587", out, 16, 0), 0);
  EXPECT_STREQ(out, kZhongGbk);
  EXPECT_EQ(S::ConvertWChar2Char(L"\u4E2D\u6587", out, 16, 65001), 0);
  EXPECT_STREQ(out, kZhongUtf8);
}

TEST(TextConversion, WideToCharBufferEdges) {
  char out[8];
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(S::ConvertWChar2Char(L"abcd", out, 4, kAnsi), 1);  // needs 5
  EXPECT_EQ(out[0], '#');                                       // nothing written
  EXPECT_EQ(S::ConvertWChar2Char(L"abcd", out, 5, kAnsi), 0);
  EXPECT_STREQ(out, "abcd");
  EXPECT_EQ(S::ConvertWChar2Char(nullptr, out, 8, kAnsi), 1);
}

TEST(TextConversion, TextOutsideTheCodePageIsLossyAndEmptied) {
  char out[16];
  std::memset(out, '#', sizeof out);
  // The emoji has no code in page 936, so decoding the result does not give the input back and the
  // output is cut to "".
  EXPECT_EQ(S::ConvertWChar2Char(L"a\U0001F600", out, 16, kAnsi), 4);
  EXPECT_STREQ(out, "");
  // Two replacement characters in a row keep the converted text.
  EXPECT_EQ(S::ConvertWChar2Char(L"x\uFFFD\uFFFD", out, 16, 65001), 4);
  EXPECT_STREQ(out, "x\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(TextConversion, CharToWideNeedsRoomForTheTerminator) {
  wchar_t out[4];
  for (auto& c : out) c = L'#';
  EXPECT_EQ(S::ConvertChar2WChar(kZhongGbk, out, 3, kAnsi), 0);  // two characters and the NUL
  EXPECT_STREQ(out, L"\u4E2D\u6587");
  for (auto& c : out) c = L'#';
  EXPECT_EQ(S::ConvertChar2WChar(kZhongGbk, out, 2, kAnsi), 1);
  EXPECT_EQ(out[0], L'#');
  EXPECT_EQ(S::ConvertChar2WChar(kZhongUtf8, out, 3, 65001), 0);
  EXPECT_STREQ(out, L"\u4E2D\u6587");
}

TEST(TextConversion, BetweenCodePages) {
  char out[16];
  // Two characters of three bytes each plus the NUL need 7 bytes in UTF-8.
  EXPECT_TRUE(S::GBK2UTF8(kZhongGbk, out, 7));
  EXPECT_STREQ(out, kZhongUtf8);
  EXPECT_FALSE(S::GBK2UTF8(kZhongGbk, out, 6));
  // The same text in GBK takes two bytes a character, 5 with the NUL.
  EXPECT_TRUE(S::UTF82GBK(kZhongUtf8, out, 5));
  EXPECT_STREQ(out, kZhongGbk);
  EXPECT_FALSE(S::UTF82GBK(kZhongUtf8, out, 4));
  char src[] = "\xD6\xD0";
  EXPECT_TRUE(S::ConvertACP(src, out, 16, 936, 65001));
  EXPECT_STREQ(out, "\xE4\xB8\xAD");
  char utf8[] = "\xE4\xB8\xAD";
  EXPECT_TRUE(S::ConvertACP(utf8, out, 16, 65001, kAnsi));
  EXPECT_STREQ(out, "\xD6\xD0");
}

TEST(TextConversion, CheckAcp) {
  char ascii[] = "plain text";
  // ASCII comes back unchanged from both pages; 65001 wins because it is tried first.
  EXPECT_EQ(S::CheckACP(ascii), 65001);
  char utf8[] = "\xE4\xB8\xAD\xE6\x96\x87";
  EXPECT_EQ(S::CheckACP(utf8), 65001);
  char gbk[] = "\xD6\xD0\xCE\xC4";
  EXPECT_EQ(S::CheckACP(gbk), 936);
  char neither[] = "\xFF\xFF";
  EXPECT_EQ(S::CheckACP(neither), -1);
}

TEST(TextClassification, Utf8GbkAscii) {
  // The empty text counts as ASCII but as neither UTF-8 nor GBK. The UTF-8 sample is false for GBK
  // because IsGBK turns down text that already passes as UTF-8.
  struct {
    const char* text;
    bool utf8, gbk, ascii;
  } cases[] = {
      {"", false, false, true},
      {"abc", true, true, true},
      {kZhongUtf8, true, false, false},
      {kZhongGbk, false, true, false},
      {"ab\xC3", false, false, false},      // ends in a lone lead byte
      {"\xD6\xD0\xFF", false, false, false},  // 0xFF has no place in GBK
      {"\x81\x20", false, false, false},      // trail byte out of range
      {"\x81\x7F", false, false, false},
  };
  for (auto& c : cases) {
    EXPECT_EQ(S::is_str_utf8(c.text), c.utf8) << c.text;
    EXPECT_EQ(S::IsGBK(c.text), c.gbk) << c.text;
    EXPECT_EQ(S::IsASCII(c.text), c.ascii) << c.text;
  }
  EXPECT_FALSE(S::is_str_utf8(nullptr));
  EXPECT_FALSE(S::IsGBK(nullptr));
}

TEST(TextClassification, NumbersAndLetters) {
  // A sign is accepted in front of digits only, and a number has no size limit because the
  // characters are checked without computing a value.
  struct {
    const char* text;
    bool number;
  } numbers[] = {{"", true}, {"-7", true}, {"+12", true}, {"0042", true},
                 {"7-", false}, {"+", false}, {"-", false}, {"1.5", false}, {" 1", false}};
  for (auto& n : numbers) {
    EXPECT_EQ(S::IsNumber(n.text), n.number) << n.text;
    // Widening byte by byte is enough here, as the samples are plain ASCII.
    std::wstring wide(n.text, n.text + std::strlen(n.text));
    EXPECT_EQ(S::IsNumber(wide.c_str()), n.number) << n.text;
  }
  // The second argument lists characters accepted besides A-Z and a-z; digits are not letters
  // unless listed there.
  EXPECT_TRUE(S::IsLetters("ab_c", "_"));
  EXPECT_FALSE(S::IsLetters("a1", ""));
  EXPECT_TRUE(S::IsLetters("", ""));
  EXPECT_TRUE(S::IsLetters(L"Name-X", L"-"));
  EXPECT_FALSE(S::IsLetters(L"\u4E2D", L""));
  EXPECT_TRUE(S::IsLetters(L"a\u4E2D", L"\u4E2D"));
}

}  // namespace
