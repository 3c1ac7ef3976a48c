/*
 * Tests environment lookup, buffer sizes, folder variables and %NAME% expansion through the wide
 * and narrow Win32 calls. Some steps go through setenv and getenv instead, to show what the host
 * environment holds and how host values are converted on reading. The tests change the real
 * process environment and leave several of the changes in place, so each one sets or clears the
 * variables it relies on.
 */
#include <w32/env.h>
#include <w32/error.h>
#include <w32/path.h>

#include "fs_test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>

namespace {

using fs_test::kJunk;

TEST(Environment, LookupIgnoresCase) {
  ASSERT_TRUE(SetEnvironmentVariableW(L"CkTestVar", L"value \u4E2D"));
  wchar_t buf[32];
  // On success the length excludes the terminator: six characters of "value " plus one make 7. In
  // UTF-8 that last character takes three bytes, hence 9 below.
  EXPECT_EQ(GetEnvironmentVariableW(L"CKTESTVAR", buf, 32), 7u);
  EXPECT_STREQ(buf, L"value \u4E2D");
  char narrow[32];
  EXPECT_EQ(GetEnvironmentVariableA("cktestvar", narrow, 32), 9u);  // UTF-8 bytes
  // Setting under another case replaces, never duplicates.
  ASSERT_TRUE(SetEnvironmentVariableA("CKTESTVAR", "two"));
  // The host variable keeps the spelling it was first set with, although the new value came in
  // under another case.
  EXPECT_STREQ(std::getenv("CkTestVar"), "two");
  EXPECT_EQ(std::getenv("CKTESTVAR"), nullptr);
  // A null value deletes the variable, again found without regard to case.
  ASSERT_TRUE(SetEnvironmentVariableW(L"cktestvar", nullptr));
  SetLastError(kJunk);
  EXPECT_EQ(GetEnvironmentVariableW(L"CkTestVar", buf, 32), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
  // The equals sign separates name from value in an environment entry, so a name may not contain
  // one.
  EXPECT_FALSE(SetEnvironmentVariableW(L"A=B", L"x"));
}

TEST(Environment, BufferRules) {
  SetEnvironmentVariableW(L"CK_SIZE", L"12345");
  wchar_t buf[8];
  for (auto& c : buf) c = L'#';
  EXPECT_EQ(GetEnvironmentVariableW(L"CK_SIZE", buf, 5), 6u);  // needed, with the terminator
  // A buffer that is too short is left untouched, not filled with a cut-off value.
  EXPECT_EQ(buf[0], L'#');
  EXPECT_EQ(GetEnvironmentVariableW(L"CK_SIZE", buf, 6), 5u);
  EXPECT_EQ(GetEnvironmentVariableW(L"CK_SIZE", nullptr, 0), 6u);
  SetEnvironmentVariableW(L"CK_EMPTY", L"");
  SetLastError(kJunk);
  // A missing variable also returns 0, so only the last error separates the two: ERROR_SUCCESS
  // here, ERROR_ENVVAR_NOT_FOUND there.
  EXPECT_EQ(GetEnvironmentVariableW(L"CK_EMPTY", buf, 8), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
}

TEST(Environment, FoldersReadBackInWindowsForm) {
  // The value is stored in host form and turned into a Z: path only when read.
  setenv("TEMP", "/var/tmp/x", 1);
  wchar_t buf[MAX_PATH];
  ASSERT_GT(GetEnvironmentVariableW(L"Temp", buf, MAX_PATH), 0u);
  EXPECT_STREQ(buf, L"Z:\\var\\tmp\\x");
  unsetenv("TEMP");
  // TMPDIR has to go too for the fallback /tmp to show; with TEMP alone removed, its value could
  // still matter.
  unsetenv("TMPDIR");
  ASSERT_GT(GetEnvironmentVariableW(L"TEMP", buf, MAX_PATH), 0u);
  EXPECT_STREQ(buf, L"Z:\\tmp");
  const char* home = std::getenv("HOME");
  unsetenv("USERPROFILE");
  ASSERT_GT(GetEnvironmentVariableW(L"USERPROFILE", buf, MAX_PATH), 0u);
  if (home) {
    EXPECT_EQ(std::wstring(buf), w32::ToWindowsPath(home));
  }
  std::wstring profile = buf;
  GetEnvironmentVariableW(L"HOMEDRIVE", buf, MAX_PATH);
  std::wstring drive = buf;
  GetEnvironmentVariableW(L"HOMEPATH", buf, MAX_PATH);
  // HOMEPATH carries no drive, so the two joined must give exactly the profile path.
  EXPECT_EQ(drive + buf, profile);
  EXPECT_GT(GetEnvironmentVariableW(L"USERNAME", buf, MAX_PATH), 0u);
  EXPECT_GT(GetEnvironmentVariableW(L"SystemRoot", buf, MAX_PATH), 0u);
}

TEST(Environment, ExpandStrings) {
  SetEnvironmentVariableW(L"CK_A", L"alpha");
  // An unset name stays as written, and its closing percent sign may open the next name: in
  // %CK_UNSET%CK_A% the text %CK_UNSET is kept, then %CK_A% becomes alpha.
  struct {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"%ck_a%\\x", L"alpha\\x"},
      {L"%CK_UNSET%\\x", L"%CK_UNSET%\\x"},
      {L"100%", L"100%"},
      {L"%CK_UNSET%CK_A%", L"%CK_UNSETalpha"},
      {L"%%", L"%%"},
  };
  for (auto& c : cases) {
    wchar_t buf[64];
    DWORD n = ExpandEnvironmentStringsW(c.in, buf, 64);
    // Here the count includes the terminator even on success, unlike GetEnvironmentVariableW.
    EXPECT_EQ(n, std::wcslen(c.out) + 1) << c.in;
    EXPECT_STREQ(buf, c.out) << c.in;
  }
  wchar_t small[3] = {L'#', L'#', L'#'};
  EXPECT_EQ(ExpandEnvironmentStringsW(L"%CK_A%", small, 3), 6u);
  EXPECT_EQ(small[0], L'#');
  char narrow[32];
  // The seven characters of [alpha] and the terminator make 8.
  EXPECT_EQ(ExpandEnvironmentStringsA("[%CK_A%]", narrow, 32), 8u);
  EXPECT_STREQ(narrow, "[alpha]");
}

}  // namespace
