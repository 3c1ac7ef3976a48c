// INI files through GetPrivateProfileInt and GetPrivateProfileString.
#include <w32/error.h>
#include <w32/profile.h>
#include <w32/text.h>

#include "fs_test_util.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using fs_test::FreshFolder;
using fs_test::WriteText;

// A UTF-16LE file with its byte order mark.
std::string Utf16File(const std::wstring& text) {
  // Each character follows the mark as two bytes, low byte first: 扫 (U+626B) becomes 6B 62. Only
  // the low 16 bits are written, so the text must stay within U+FFFF.
  std::string bytes = "\xFF\xFE";
  for (wchar_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
  }
  return bytes;
}

// One file with the answers expected from the number and the text query for the same key. The two
// can differ: an empty value gives the default 7 as a number but an empty string as text, and
// letters give 0, not 7.
struct ProfileCase {
  const char* what;
  std::string file;  // contents; "<none>" for no file
  const wchar_t* section;
  const wchar_t* key;
  int intResult;                // with default 7
  const wchar_t* stringResult;  // with default L"dflt"
};

// Each row is asked four ways, number and text in the wide and the 8-bit form, and the two forms
// must agree.
TEST(PrivateProfile, TableOfCases) {
  std::wstring dir = FreshFolder();
  const std::string convert = "[Convert]\r\nType=2\r\n";
  const ProfileCase cases[] = {
      {"missing file", "<none>", L"Convert", L"Type", 7, L"dflt"},
      {"missing section", "[Other]\nType=2\n", L"Convert", L"Type", 7, L"dflt"},
      {"missing key", "[Convert]\nKind=2\n", L"Convert", L"Type", 7, L"dflt"},
      {"found", convert, L"Convert", L"Type", 2, L"2"},
      {"mixed case", "[cONVERT]\ntYPE = 3\n", L"Convert", L"TYPE", 3, L"3"},
      {"letters", "[Convert]\nType=abc\n", L"Convert", L"Type", 0, L"abc"},
      {"leading digits", "[Convert]\nType=12abc\n", L"Convert", L"Type", 12, L"12abc"},
      {"negative", "[Convert]\nType=-1\n", L"Convert", L"Type", -1, L"-1"},
      {"empty value", "[Convert]\nType=\n", L"Convert", L"Type", 7, L""},
      {"quoted", "[Convert]\nName = \"a b\" \n", L"Convert", L"Name", 0, L"a b"},
      {"comment", "[Convert]\n;Type=5\nType=6\n", L"Convert", L"Type", 6, L"6"},
      {"first of two", "[Convert]\nType=1\nType=9\n", L"Convert", L"Type", 1, L"1"},
      {"utf-16", Utf16File(L"[转换]\r\nType=4\r\n名称=扫描仪\r\n"), L"转换", L"名称", 0, L"扫描仪"},
      {"utf-16 int", Utf16File(L"[Convert]\r\nType=4\r\n"), L"Convert", L"Type", 4, L"4"},
      {"gbk", "[Convert]\nName=\xC9\xA8\xC3\xE8\n", L"Convert", L"Name", 0, L"扫描"},
      {"utf-8 mark", "\xEF\xBB\xBF[Convert]\nName=\xE6\x89\xAB\n", L"Convert", L"Name", 0, L"扫"},
  };
  int n = 0;
  for (const ProfileCase& c : cases) {
    // A name of its own for each row, so the "found" row uses case3.ini, and the row without a
    // file cannot pick up one written for another row.
    std::wstring path = dir + L"\\case" + std::to_wstring(n++) + L".ini";
    if (c.file != "<none>") WriteText(path, c.file);
    // The function returns an unsigned number; the cast turns 4294967295 back into the -1 of the
    // "negative" row.
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntW(c.section, c.key, 7, path.c_str())), c.intResult) << c.what;
    wchar_t buffer[64];
    DWORD got = GetPrivateProfileStringW(c.section, c.key, L"dflt", buffer, 64, path.c_str());
    EXPECT_EQ(std::wstring(buffer), c.stringResult) << c.what;
    // The count leaves out the terminator and measures the value as returned: the "quoted" row
    // gives 3 for a b, without its quotes and the blank after them.
    EXPECT_EQ(got, std::wcslen(c.stringResult)) << c.what;
    // The 8-bit forms: GBK text, UTF-8 file name.
    std::string ansiSection = w32::WideToMultiByte(c.section), ansiKey = w32::WideToMultiByte(c.key);
    std::string utf8Path = w32::WideToUtf8(path);
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA(ansiSection.c_str(), ansiKey.c_str(), 7, utf8Path.c_str())),
              c.intResult)
        << c.what;
    char ansi[64];
    GetPrivateProfileStringA(ansiSection.c_str(), ansiKey.c_str(), "dflt", ansi, 64, utf8Path.c_str());
    // The answer is GBK whatever the encoding of the file: 扫 from the row with the UTF-8 mark must
    // come back as C9 A8.
    EXPECT_EQ(std::string(ansi), w32::WideToMultiByte(c.stringResult)) << c.what;
  }
}

// none.ini is not written here, so both calls fall back to the default: "abc  " loses its two
// blanks and counts 3, and a null default acts as an empty string.
TEST(PrivateProfile, DefaultLosesTrailingBlanksAndNullIsEmpty) {
  std::wstring path = FreshFolder() + L"\\none.ini";
  wchar_t buffer[16];
  EXPECT_EQ(GetPrivateProfileStringW(L"S", L"K", L"abc  ", buffer, 16, path.c_str()), 3u);
  EXPECT_EQ(std::wstring(buffer), L"abc");
  EXPECT_EQ(GetPrivateProfileStringW(L"S", L"K", nullptr, buffer, 16, path.c_str()), 0u);
  EXPECT_EQ(std::wstring(buffer), L"");
  // The default alone does not tell that the file is missing; the last error does.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// The returned count is the buffer size less one when a value is cut: 5 places hold abcd and the
// terminator, 3 bytes hold ab and the terminator.
TEST(PrivateProfile, LongValuesAreCutToTheBuffer) {
  std::wstring path = FreshFolder() + L"\\long.ini";
  WriteText(path, "[S]\nK=abcdefgh\n");
  wchar_t buffer[5];
  EXPECT_EQ(GetPrivateProfileStringW(L"S", L"K", L"", buffer, 5, path.c_str()), 4u);
  EXPECT_EQ(std::wstring(buffer), L"abcd");
  char ansi[3];
  EXPECT_EQ(GetPrivateProfileStringA("S", "K", "", ansi, 3, w32::WideToUtf8(path).c_str()), 2u);
  EXPECT_EQ(std::string(ansi), "ab");
}

// With a null section the section names are listed, with a null key the keys of the section. Each
// name ends in a zero and one more zero closes the list.
TEST(PrivateProfile, NullSectionOrKeyListsNames) {
  std::wstring path = FreshFolder() + L"\\list.ini";
  WriteText(path, "[One]\na=1\nb=2\n[Two]\nc=3\n");
  wchar_t buffer[32];
  DWORD n = GetPrivateProfileStringW(nullptr, nullptr, L"", buffer, 32, path.c_str());
  // The count includes the zero after each name but not the closing one: One and Two give 8, so n
  // + 1 takes in all 9 characters. The expected string needs its explicit length because it
  // contains zeros.
  EXPECT_EQ(std::wstring(buffer, n + 1), std::wstring(L"One\0Two\0\0", 9));
  // The section is found although the file spells it One.
  n = GetPrivateProfileStringW(L"one", nullptr, L"", buffer, 32, path.c_str());
  EXPECT_EQ(std::wstring(buffer, n + 1), std::wstring(L"a\0b\0\0", 5));
  // Cut lists end in two terminators and give size - 2.
  n = GetPrivateProfileStringW(nullptr, nullptr, L"", buffer, 7, path.c_str());
  EXPECT_EQ(n, 5u);
  // One, its zero and the T of Two fill five places, and the two terminators take the last two of
  // the seven.
  EXPECT_EQ(std::wstring(buffer, 7), std::wstring(L"One\0T\0\0", 7));
}

// A file name without a folder is looked up in C:\Windows. The folder is made first because
// WriteText cannot create its file without it; the result is not checked, as the folder may
// already exist.
TEST(PrivateProfile, BareFileNameIsInTheWindowsFolder) {
  CreateDirectoryW(L"C:\\Windows", nullptr);
  WriteText(L"C:\\Windows\\profile_test.ini", "[S]\nK=5\n");
  EXPECT_EQ(GetPrivateProfileIntW(L"S", L"K", 0, L"profile_test.ini"), 5u);
}

}  // namespace
