// INI files changed through WritePrivateProfileString.
#include <w32/error.h>
#include <w32/profile.h>

#include "fs_test_util.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using fs_test::FreshFolder;
using fs_test::ReadText;
using fs_test::WriteText;

// A null value asks for the key to be removed, and a null key for the whole section. The field
// after holds the exact bytes of the whole file, line ends included.
struct WriteCase {
  const char* what;
  std::string before;  // "<none>" for no file
  const wchar_t* section;
  const wchar_t* key;
  const wchar_t* value;
  std::string after;
};

TEST(WritePrivateProfile, TableOfEdits) {
  std::wstring dir = FreshFolder();
  const std::string cfg = "[CFG]\r\nWIDTH=640\r\nHEIGHT=480\r\n\r\n[Other]\r\nA=1\r\n";
  // The rows also fix details of the rewrite. A replaced key takes the caller's spelling while the
  // section line keeps its own, a dropped section takes its blank line with it, and bare \n ends
  // become \r\n. In the UTF-16 row, 12 bytes (the mark and five characters) grow by the five
  // characters of K=v and its line end to 22.
  const WriteCase cases[] = {
      {"new file", "<none>", L"CFG", L"WIDTH", L"640", "[CFG]\r\nWIDTH=640\r\n"},
      {"replace value", cfg, L"cfg", L"width", L"800",
       "[CFG]\r\nwidth=800\r\nHEIGHT=480\r\n\r\n[Other]\r\nA=1\r\n"},
      {"new key before the blank line", cfg, L"CFG", L"SIZE", L"9",
       "[CFG]\r\nWIDTH=640\r\nHEIGHT=480\r\nSIZE=9\r\n\r\n[Other]\r\nA=1\r\n"},
      {"new section at the end", cfg, L"New", L"K", L"v",
       "[CFG]\r\nWIDTH=640\r\nHEIGHT=480\r\n\r\n[Other]\r\nA=1\r\n[New]\r\nK=v\r\n"},
      {"drop a key", cfg, L"CFG", L"HEIGHT", nullptr, "[CFG]\r\nWIDTH=640\r\n\r\n[Other]\r\nA=1\r\n"},
      {"drop a section", cfg, L"CFG", nullptr, nullptr, "[Other]\r\nA=1\r\n"},
      {"drop a missing key", cfg, L"CFG", L"NONE", nullptr, cfg},
      {"comments stay", "[CFG]\n; note\nWIDTH=1\n", L"CFG", L"WIDTH", L"2", "[CFG]\r\n; note\r\nWIDTH=2\r\n"},
      {"utf-16 kept", std::string("\xFF\xFE[\0A\0]\0\r\0\n\0", 12), L"A", L"K", L"v",
       std::string("\xFF\xFE[\0A\0]\0\r\0\n\0K\0=\0v\0\r\0\n\0", 22)},
  };
  int n = 0;
  for (const WriteCase& c : cases) {
    std::wstring path = dir + L"\\w" + std::to_wstring(n++) + L".ini";
    if (c.before != "<none>") WriteText(path, c.before);
    // Removing a key that is not there also counts as success and leaves the file as it was.
    EXPECT_TRUE(WritePrivateProfileStringW(c.section, c.key, c.value, path.c_str())) << c.what;
    EXPECT_EQ(ReadText(path), c.after) << c.what;
  }
}

// The path is UTF-8 but the value is GBK. The same value is then read both ways: 4 bytes in the
// 8-bit form, two characters in the wide form, which shows that the bytes were taken as GBK and
// not copied blindly.
TEST(WritePrivateProfile, AnsiFormTakesGbkTextAndReadsBack) {
  std::string path = w32::WideToUtf8(FreshFolder()) + "\\配置.ini";
  ASSERT_TRUE(WritePrivateProfileStringA("CFG", "NAME", "\xC9\xA8\xC3\xE8", path.c_str()));
  char value[32] = {};
  EXPECT_EQ(GetPrivateProfileStringA("CFG", "NAME", "", value, sizeof value, path.c_str()), 4u);
  EXPECT_STREQ(value, "\xC9\xA8\xC3\xE8");
  wchar_t wide[32] = {};
  std::wstring widePath = w32::Utf8ToWide(path);
  GetPrivateProfileStringW(L"CFG", L"NAME", L"", wide, 32, widePath.c_str());
  EXPECT_STREQ(wide, L"扫描");
}

TEST(WritePrivateProfile, RefusesWhatCannotBeWritten) {
  // The folder itself is made, so the refusals come from the arguments: no section, no file name,
  // or a parent folder that does not exist and is not created for the caller.
  std::wstring dir = FreshFolder();
  EXPECT_FALSE(WritePrivateProfileStringW(nullptr, L"K", L"v", (dir + L"\\a.ini").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(WritePrivateProfileStringW(L"S", L"K", L"v", nullptr));
  EXPECT_FALSE(WritePrivateProfileStringW(L"S", L"K", L"v", (dir + L"\\no\\such\\a.ini").c_str()));
}

}  // namespace
