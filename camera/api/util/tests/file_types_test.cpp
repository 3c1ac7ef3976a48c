/*
 * Pins down how CStringAndFilePro's path helpers classify file extensions, extract them and create
 * folders, with both 8-bit and wide paths. The extension tests work on text alone, while the
 * CheckPath tests change the C: drive and look at the result through IsDir. Steps inside a
 * CheckPath test build on the folders left by earlier ones, so their order matters.
 */
#include "StringAndFilePro.h"

#include <w32/fs.h>
#include <w32/path.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>

namespace {

using S = CStringAndFilePro;

bool IsDir(const wchar_t* windowsPath) {
  // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so a missing path must
  // be ruled out first.
  DWORD a = GetFileAttributesW(windowsPath);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(FileTypes, CodesByExtension) {
  // -1 stands for no usable extension and -2 for one that is not known. "C:\\dir.old\\file" gives
  // -2 because the text after its last dot is "old\\file".
  struct {
    const char* path;
    int type;
  } cases[] = {
      {"Scan.JPG", 0},     {"a.jpeg", 0},     {"x.Jpg", 0},       {"b.bmp", 1},   {"c.png", 2},
      {"d.gif", 3},        {"e.tga", 4},      {"f.ras", 5},       {"g.pcx", 6},   {"a.tiff", 7},
      {"a.tif", 7},        {"a.pdf", 8},      {"v.asf", 9},       {"v.avi", 10},  {"a.mp4", 11},
      {"v.wmv", 12},       {"t.txt", 13},     {"a.docx", 14},     {"a.doc", 14},  {"a.xls", 15},
      {"a.xlsx", 15},      {"a.zip", 16},     {"a.rar", 16},      {"a.exe", 17},  {"noext", -1},
      {"trailing.", -1},   {"a.png2", -2},    {"C:\\dir.old\\file", -2},
      {"a.abcdefghijklmnop", -1},  // 16 characters
  };
  for (auto& c : cases) {
    EXPECT_EQ(S::CheckFileType(c.path), c.type) << c.path;
    // Widening byte by byte is correct only because the paths in the table are ASCII.
    std::wstring wide(c.path, c.path + std::strlen(c.path));
    EXPECT_EQ(S::CheckFileType(wide.c_str()), c.type) << c.path;
  }
}

TEST(FileTypes, ExtensionName) {
  // Room for 15 characters and the terminator, the longest extension accepted below.
  char ext[16];
  EXPECT_EQ(S::GetFileExtensionName("C:\\Scan.JPG", ext), 0);
  EXPECT_STREQ(ext, "jpg");
  EXPECT_EQ(S::GetFileExtensionName("C:\\dir.old\\file", ext), 0);
  EXPECT_STREQ(ext, "old\\file");
  // Refilled so that the empty string must have been written by the call and cannot be left over.
  std::memset(ext, '#', sizeof ext);
  EXPECT_EQ(S::GetFileExtensionName("noext", ext), 0);
  EXPECT_STREQ(ext, "");
  std::memset(ext, '#', sizeof ext);
  EXPECT_EQ(S::GetFileExtensionName("a.abcdefghijklmnop", ext), 3);
  EXPECT_EQ(ext[0], '#');  // untouched
  EXPECT_EQ(S::GetFileExtensionName("a.abcdefghijklmno", ext), 0);  // 15 fit
  EXPECT_STREQ(ext, "abcdefghijklmno");
  wchar_t wext[16];
  EXPECT_EQ(S::GetFileExtensionName(L"\u4E2D.TIFF", wext), 0);
  EXPECT_STREQ(wext, L"tiff");
}

TEST(CheckPath, CreatesTheFolderOfAPath) {
  EXPECT_TRUE(S::CheckPath(L"C:\\a\\b\\page.jpg"));
  EXPECT_TRUE(IsDir(L"C:\\a\\b"));
  EXPECT_FALSE(IsDir(L"C:\\a\\b\\page.jpg"));
  // The last element is a file name unless the path ends in a separator.
  EXPECT_TRUE(S::CheckPath(L"C:\\a\\new"));
  // Must come before the next call, which creates this very folder from the same path plus a
  // separator.
  EXPECT_FALSE(IsDir(L"C:\\a\\new"));
  EXPECT_TRUE(S::CheckPath(L"C:\\a\\new\\"));
  EXPECT_TRUE(IsDir(L"C:\\a\\new"));
  // Forward slashes and 8-bit (UTF-8) paths.
  EXPECT_TRUE(S::CheckPath("C:/out/x/page.jpg"));
  EXPECT_TRUE(IsDir(L"C:\\out\\x"));
  // The bytes E4 B8 AD are U+4E2D in UTF-8, so the wide check finds the folder made through the
  // 8-bit path.
  EXPECT_TRUE(S::CheckPath("C:\\\xE4\xB8\xAD\\p.jpg"));
  EXPECT_TRUE(IsDir(L"C:\\\u4E2D"));
  // An existing folder named whole.
  EXPECT_TRUE(S::CheckPath(L"C:\\out"));
}

TEST(CheckPath, Failures) {
  // A bare file name has no folder part to create, and the call reports that as a failure.
  EXPECT_FALSE(S::CheckPath(L"page.jpg"));
  EXPECT_FALSE(S::CheckPath("page.jpg"));
  EXPECT_FALSE(S::CheckPath(static_cast<const wchar_t*>(nullptr)));
  // A file where the folder should be.
  ASSERT_TRUE(S::CheckPath(L"C:\\blocked\\x"));
  // CREATE_NEW fails if the file already exists, so a leftover would stop the test here.
  HANDLE h = CreateFileW(L"C:\\blocked\\file", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_FALSE(S::CheckPath(L"C:\\blocked\\file\\page.jpg"));
  // The blocking file now sits one level higher, where a folder would have to be created beneath
  // it.
  EXPECT_FALSE(S::CheckPath(L"C:\\blocked\\file\\deeper\\page.jpg"));
}

}  // namespace
