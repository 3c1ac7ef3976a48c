/*
 * Runs the exported conversion calls and the w32 string helpers against known byte sequences,
 * mostly of page 936. Buffers are filled with a marker and the last error with a junk value
 * beforehand, so a test sees both what a call changed and what it left alone. Lengths are worked
 * out by hand and include the terminator wherever -1 is passed.
 */
#include <w32/error.h>
#include <w32/text.h>

#include <gtest/gtest.h>

#include <cstring>
#include <atomic>
#include <cwchar>
#include <thread>
#include <vector>

namespace {

// Put into the last error before a call, to tell an error the call set from one it left alone.
constexpr DWORD kJunk = 0xdeadbeef;
const char kZhongGbk[] = "\xD6\xD0";       // 中 in GBK
const char kZhongUtf8[] = "\xE4\xB8\xAD";  // 中 in UTF-8

TEST(CodePage, AnsiPageIsGbkUnderEveryName) {
  EXPECT_EQ(GetACP(), 936u);
  EXPECT_EQ(GetOEMCP(), 936u);
  for (UINT cp : {CP_ACP, CP_OEMCP, CP_THREAD_ACP, 0xFFFFFFFFu, 936u}) {
    WCHAR out[4] = {1, 1, 1, 1};
    // Two GBK bytes make one wide character, and the terminator makes the second.
    EXPECT_EQ(MultiByteToWideChar(cp, 0, kZhongGbk, -1, out, 4), 2) << cp;
    EXPECT_EQ(out[0], L'\u4E2D');
    EXPECT_EQ(out[1], L'\0');
    // Still the fill value: nothing is written beyond the returned count.
    EXPECT_EQ(out[2], 1);
  }
}

TEST(CodePage, SizeQueryCountsTerminatorOnlyWithMinusOne) {
  SetLastError(kJunk);
  // a, the Chinese character, z and the terminator: 4 wide characters from 5 bytes.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "a\xD6\xD0z", -1, nullptr, 0), 4);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "a\xD6\xD0z", 4, nullptr, 0), 3);
  // The other way the Chinese character takes 2 bytes: 1 + 2 + 1 and the terminator make 5.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"a\u4E2Dz", -1, nullptr, 0, nullptr, nullptr), 5);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"a\u4E2Dz", 3, nullptr, 0, nullptr, nullptr), 4);
  // Three UTF-8 bytes and the terminator.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"\u4E2D", -1, nullptr, 0, nullptr, nullptr), 4);
  EXPECT_EQ(GetLastError(), kJunk);  // success leaves the last error alone
}

TEST(CodePage, ExplicitLengthWritesNoTerminator) {
  char out[8];
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"ab", 2, out, 8, nullptr, nullptr), 2);
  EXPECT_EQ(out[2], 'x');
}

TEST(CodePage, TooSmallBufferFailsAndNeverWritesPastIt) {
  WCHAR wide[4];
  for (auto& c : wide) c = L'#';
  SetLastError(kJunk);
  // "abc" needs 4 units with its terminator. The call is told of 3, so the fourth element of the
  // array serves as a guard.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 3), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(wide[3], L'#');

  char narrow[6];
  std::memset(narrow, '#', sizeof narrow);
  SetLastError(kJunk);
  // Two characters of 2 bytes and a terminator need 5 bytes; the call is told of 4, and narrow[4]
  // is the guard.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"\u4E2D\u4E2D", -1, narrow, 4, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(narrow[4], '#');
  // Exactly the needed size succeeds.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"\u4E2D\u4E2D", -1, narrow, 5, nullptr, nullptr), 5);
  EXPECT_STREQ(narrow, "\xD6\xD0\xD6\xD0");
}

TEST(CodePage, BadArgumentsAreInvalidParameter) {
  WCHAR w[4];
  char c[4];
  struct {
    const char* what;
    int result;
  } cases[] = {
      {"null source", MultiByteToWideChar(CP_ACP, 0, nullptr, -1, w, 4)},
      {"zero length", MultiByteToWideChar(CP_ACP, 0, "a", 0, w, 4)},
      {"negative length", MultiByteToWideChar(CP_ACP, 0, "a", -2, w, 4)},
      {"null target", MultiByteToWideChar(CP_ACP, 0, "a", -1, nullptr, 4)},
      {"unknown page", MultiByteToWideChar(12345, 0, "a", -1, w, 4)},
      {"wide null source", WideCharToMultiByte(CP_ACP, 0, nullptr, -1, c, 4, nullptr, nullptr)},
      {"utf8 default char", WideCharToMultiByte(CP_UTF8, 0, L"a", -1, c, 4, "?", nullptr)},
  };
  // The calls already ran while the array was being built, so only their results can be checked
  // here; the last error needs the separate calls below.
  for (auto& k : cases) EXPECT_EQ(k.result, 0) << k.what;
  SetLastError(kJunk);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, nullptr, -1, w, 4), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(kJunk);
  // Page 936 accepts MB_PRECOMPOSED, but the UTF pages take no flag except MB_ERR_INVALID_CHARS.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", -1, w, 4), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

TEST(CodePage, GbkRoundTripsThroughUtf8) {
  WCHAR wide[8];
  ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, kZhongUtf8, -1, wide, 8), 2);
  char gbk[8];
  // Starts as TRUE so that the check below proves the call wrote FALSE.
  BOOL used = TRUE;
  ASSERT_EQ(WideCharToMultiByte(936, 0, wide, -1, gbk, 8, nullptr, &used), 3);
  EXPECT_STREQ(gbk, kZhongGbk);
  EXPECT_FALSE(used);
  EXPECT_EQ(w32::MultiByteToWide("\x80"), L"\u20AC");  // the euro sign of page 936
  EXPECT_EQ(w32::WideToMultiByte(L"\u4E2D\u6587"), "\xD6\xD0\xCE\xC4");
}

TEST(CodePage, CharacterOutsideThePageBecomesDefaultChar) {
  // wchar_t has 32 bits on this platform, so the emoji is one unit and becomes one default
  // character, not two: 4 units and the terminator give 5 bytes.
  const wchar_t text[] = L"a\U0001F600b\u0E01";  // an emoji and a Thai letter: not in GBK
  char out[16];
  BOOL used = FALSE;
  ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, out, 16, nullptr, &used), 5);
  EXPECT_STREQ(out, "a?b?");
  EXPECT_TRUE(used);
  ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, out, 16, "*", &used), 5);
  EXPECT_STREQ(out, "a*b*");
  // Used-default is reported by a size query too.
  used = FALSE;
  // A size query still converts the whole text, which is how it knows about the default character.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, &used), 5);
  EXPECT_TRUE(used);
  bool lossy = false;
  EXPECT_EQ(w32::WideToMultiByte(text, CP_ACP, &lossy), "a?b?");
  EXPECT_TRUE(lossy);
  // Lone surrogates are no characters either.
  const wchar_t lone[] = {L'x', 0xD800, 0};
  // The surrogate is skipped as one whole wchar_t, so x, the default character and the terminator
  // remain.
  ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, lone, -1, out, 16, nullptr, &used), 3);
  EXPECT_STREQ(out, "x?");
}

TEST(CodePage, InvalidUtf8BecomesReplacementOrFailsOnRequest) {
  WCHAR out[8];
  // 0xC3 starts a two-byte sequence, but the terminator follows. It becomes U+FFFD and the
  // terminator survives, which makes 3 units.
  ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xC3", -1, out, 8), 3);
  EXPECT_EQ(out[1], 0xFFFD);
  SetLastError(kJunk);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xC3", -1, out, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  // A real U+FFFD in the input is valid text.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xEF\xBF\xBD", -1, out, 8), 2);

  const wchar_t lone[] = {L'x', 0xDC00, 0};
  char bytes[8];
  // U+FFFD takes 3 bytes in UTF-8, so with x and the terminator the result is 5.
  ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, -1, bytes, 8, nullptr, nullptr), 5);
  EXPECT_STREQ(bytes, "x\xEF\xBF\xBD");
  SetLastError(kJunk);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, -1, bytes, 8, nullptr, nullptr),
            0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

TEST(CodePage, InvalidGbkBytes) {
  WCHAR out[8];
  // A lead byte with a trail byte out of range, and a lead byte cut off.
  ASSERT_EQ(MultiByteToWideChar(936, 0, "\x81 ", 2, out, 8), 2);
  // Only the lead byte is skipped after the error, so the space behind it is decoded on its own.
  EXPECT_EQ(out[0], 0xFFFD);
  EXPECT_EQ(out[1], L' ');
  // Here the input ends inside a character, and the rest of it becomes a single U+FFFD.
  ASSERT_EQ(MultiByteToWideChar(936, 0, "a\x81", 2, out, 8), 2);
  EXPECT_EQ(out[1], 0xFFFD);
  SetLastError(kJunk);
  EXPECT_EQ(MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, "a\x81", 2, out, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

TEST(CodePage, OtherPagesThroughIconv) {
  char out[8];
  // In page 1252 both characters are single bytes, and the terminator is the third.
  EXPECT_EQ(WideCharToMultiByte(1252, 0, L"\u00E9\u20AC", -1, out, 8, nullptr, nullptr), 3);
  EXPECT_STREQ(out, "\xE9\x80");
  BOOL used = FALSE;
  EXPECT_EQ(WideCharToMultiByte(20127, 0, L"\u00E9a", -1, out, 8, nullptr, &used), 3);
  EXPECT_STREQ(out, "?a");
  EXPECT_TRUE(used);
  // Page 28591 goes to iconv as ISO-8859-1, where the byte equals the code point.
  EXPECT_EQ(w32::MultiByteToWide("\xE9", 28591), L"\u00E9");
  EXPECT_TRUE(IsValidCodePage(936));
  EXPECT_TRUE(IsValidCodePage(65001));
  EXPECT_TRUE(IsValidCodePage(950));
  EXPECT_FALSE(IsValidCodePage(12345));
}

// Each thread opens its own iconv descriptors; a shared one would mix the conversion states of
// several threads.
TEST(CodePage, ConvertersAreUsableFromManyThreadsAtOnce) {
  std::vector<std::thread> threads;
  // Threads only count mismatches; the one expectation runs after all have been joined.
  std::atomic<int> bad{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        // The round trip uses the decoding and the encoding descriptor in turn, so each is reset
        // and reused many times.
        if (w32::WideToMultiByte(w32::MultiByteToWide("\xD6\xD0\xCE\xC4")) != "\xD6\xD0\xCE\xC4")
          ++bad;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(bad.load(), 0);
}

}  // namespace
