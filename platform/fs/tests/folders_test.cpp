/*
 * Tests the temporary folder, temporary file names, the current directory, full path names and the
 * special folders, all of which must come back in Windows form. Environment variables and the
 * current directory belong to the whole process, so these tests set the variables they read and
 * put the current directory back at the end. Several checks cover the two meanings of a returned
 * length: without the terminator on success, with it when the buffer is too small.
 */
#include <w32/env.h>
#include <w32/error.h>
#include <w32/fs.h>
#include <w32/path.h>

#include "fs_test_util.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <set>

namespace {

using fs_test::kJunk;

TEST(TempPath, IsWindowsFormWithTrailingBackslash) {
  setenv("TMP", "/tmp", 1);
  wchar_t buf[MAX_PATH];
  // The host folder /tmp comes back as a Z: path of seven characters with its closing backslash,
  // and n leaves out the terminator.
  DWORD n = GetTempPathW(MAX_PATH, buf);
  EXPECT_EQ(std::wstring(buf, n), L"Z:\\tmp\\");
  // Size query and a buffer one short give the size with the terminator.
  EXPECT_EQ(GetTempPathW(0, nullptr), n + 1);
  wchar_t small[7];
  for (auto& c : small) c = L'#';
  // Seven places are one too few for seven characters and a terminator, so 8 is returned and the
  // buffer stays as it was.
  EXPECT_EQ(GetTempPathW(7, small), n + 1);
  EXPECT_EQ(small[0], L'#');
  char narrow[MAX_PATH];
  EXPECT_EQ(GetTempPathA(MAX_PATH, narrow), 7u);
  EXPECT_STREQ(narrow, "Z:\\tmp\\");
  // A drive path in TMP is kept as it is.
  SetEnvironmentVariableW(L"tmp", L"C:\\scratch");
  GetTempPathW(MAX_PATH, buf);
  EXPECT_STREQ(buf, L"C:\\scratch\\");
  // Host names are case-sensitive, so both spellings are removed to be sure that none is left.
  unsetenv("tmp");
  unsetenv("TMP");
  unsetenv("TEMP");
  unsetenv("TMPDIR");
  // With none of these variables set, the path falls back to the host's /tmp.
  GetTempPathW(MAX_PATH, buf);
  EXPECT_STREQ(buf, L"Z:\\tmp\\");
}

TEST(TempFileName, CreatesUniqueFiles) {
  std::wstring dir = fs_test::FreshFolder();
  std::set<std::wstring> names;
  for (int i = 0; i < 20; ++i) {
    wchar_t name[MAX_PATH];
    // A unique number of 0 asks for a free name to be chosen and its file created, which keeps the
    // next round from getting the same one.
    UINT n = GetTempFileNameW(dir.c_str(), L"IMGX", 0, name);
    ASSERT_NE(n, 0u);
    std::wstring s = name;
    EXPECT_EQ(s.rfind(dir + L"\\IMG", 0), 0u) << s;  // three characters of the prefix
    EXPECT_EQ(s.substr(s.size() - 4), L".tmp");
    EXPECT_NE(GetFileAttributesW(name), INVALID_FILE_ATTRIBUTES);
    names.insert(s);
  }
  // A repeated name would have merged in the set and made it smaller than 20.
  EXPECT_EQ(names.size(), 20u);
  wchar_t name[MAX_PATH];
  // A number other than 0 is used as given, in hexadecimal, and returned.
  EXPECT_EQ(GetTempFileNameW(dir.c_str(), L"x", 0x1A2B, name), 0x1A2Bu);
  EXPECT_EQ(std::wstring(name), dir + L"\\x1A2B.tmp");
  EXPECT_EQ(GetFileAttributesW(name), INVALID_FILE_ATTRIBUTES);  // named, not made
  SetLastError(kJunk);
  EXPECT_EQ(GetTempFileNameW((dir + L"\\missing").c_str(), L"x", 0, name), 0u);
  // A missing folder is reported as ERROR_DIRECTORY here, not as the ERROR_PATH_NOT_FOUND other
  // calls give.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
}

TEST(CurrentDirectory, RoundTripsInWindowsForm) {
  std::wstring dir = fs_test::FreshFolder();
  wchar_t before[1024];
  // The old directory is saved because the change affects the whole process; without the restore
  // below, later tests would resolve relative names in this folder.
  ASSERT_GT(GetCurrentDirectoryW(1024, before), 0u);
  ASSERT_TRUE(SetCurrentDirectoryW(dir.c_str()));
  wchar_t now[1024];
  DWORD n = GetCurrentDirectoryW(1024, now);
  EXPECT_EQ(std::wstring(now, n), dir);
  // A size query counts the terminator, one more than the length returned on success.
  EXPECT_EQ(GetCurrentDirectoryW(0, nullptr), n + 1);
  // Relative names now resolve inside it.
  fs_test::WriteText(L"rel.txt", "r");
  EXPECT_NE(GetFileAttributesW((dir + L"\\rel.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  SetLastError(kJunk);
  EXPECT_FALSE(SetCurrentDirectoryW(L"C:\\no\\such\\folder"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  ASSERT_TRUE(SetCurrentDirectoryW(before));
}

TEST(FullPathName, Rules) {
  std::wstring dir = fs_test::FreshFolder();
  wchar_t before[1024];
  GetCurrentDirectoryW(1024, before);
  ASSERT_TRUE(SetCurrentDirectoryW(dir.c_str()));
  // A second .. in c:\a\..\..\b has nothing left to remove and stops at the root, and the drive
  // letter becomes upper case. A path starting with one backslash gets the current drive, C, one
  // starting with a slash is taken as a host path on Z:, and server and share stay together as a
  // root.
  struct {
    const wchar_t* in;
    std::wstring out;
  } cases[] = {
      {L"a.txt", dir + L"\\a.txt"},
      {L".\\x\\..\\b.txt", dir + L"\\b.txt"},
      {L"C:/out//x/./page.jpg", L"C:\\out\\x\\page.jpg"},
      {L"c:\\a\\..\\..\\b", L"C:\\b"},
      {L"\\top", L"C:\\top"},
      {L"/usr/lib", L"Z:\\usr\\lib"},
      {L"D:\\dir\\", L"D:\\dir\\"},
      {L"D:x", L"D:\\x"},
      {L"\\\\server\\share\\a\\..\\b", L"\\\\server\\share\\b"},
  };
  for (auto& c : cases) {
    wchar_t buf[MAX_PATH];
    wchar_t* part = nullptr;
    DWORD n = GetFullPathNameW(c.in, MAX_PATH, buf, &part);
    EXPECT_EQ(std::wstring(buf, n), c.out) << c.in;
  }
  wchar_t buf[MAX_PATH];
  wchar_t* part = nullptr;
  // The part pointer leads into buf itself, to the name after the last backslash, so it is valid
  // only as long as the buffer is.
  GetFullPathNameW(L"C:\\a\\name.jpg", MAX_PATH, buf, &part);
  ASSERT_NE(part, nullptr);
  EXPECT_STREQ(part, L"name.jpg");
  GetFullPathNameW(L"C:\\a\\", MAX_PATH, buf, &part);
  // A path ending in a backslash has no file part; the pointer still held the earlier value, so
  // null shows that it was reset.
  EXPECT_EQ(part, nullptr);
  // The full path has six characters, so 7 places are needed and 3 are too few.
  EXPECT_EQ(GetFullPathNameW(L"C:\\a\\b", 3, buf, nullptr), 7u);
  SetCurrentDirectoryW(before);
}

TEST(SpecialFolders, ProfileIsHomeAndAppDataLivesOnC) {
  // Without HOME the expected profile is /tmp.
  std::string home = std::getenv("HOME") ? std::getenv("HOME") : "/tmp";
  wchar_t buf[MAX_PATH];
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, buf), S_OK);
  EXPECT_EQ(std::wstring(buf), w32::ToWindowsPath(home));
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buf), S_OK);
  std::wstring appData = buf;
  EXPECT_EQ(appData.rfind(L"C:\\Users\\", 0), 0u);
  // The expected ending is 16 characters long, eight for each of the two folder names with their
  // backslashes.
  EXPECT_EQ(appData.substr(appData.size() - 16), L"\\AppData\\Roaming");
  // The folder has to exist once its path has been returned, although the call carried no creation
  // flag.
  EXPECT_EQ(GetFileAttributesW(appData.c_str()), FILE_ATTRIBUTE_DIRECTORY);
  char narrow[MAX_PATH];
  ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, narrow, CSIDL_LOCAL_APPDATA, FALSE));
  EXPECT_NE(std::string(narrow).find("\\AppData\\Local"), std::string::npos);
  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, buf, CSIDL_COMMON_APPDATA, FALSE));
  EXPECT_STREQ(buf, L"C:\\ProgramData");
  // A folder number that is not known gives an error result instead of some default path.
  EXPECT_EQ(SHGetFolderPathW(nullptr, 0x77, nullptr, 0, buf), E_INVALIDARG);
  // The environment names the same folders.
  EXPECT_EQ(w32::GetEnvironmentValue(L"appdata").value_or(L""), appData);
}

TEST(SpecialFolders, CreateDirectoryTree) {
  std::wstring dir = fs_test::FreshFolder();
  std::wstring deep = dir + L"\\a\\b\\c";
  // All three missing levels are created in one call, where CreateDirectoryW would fail for want
  // of the parent.
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, deep.c_str(), nullptr), ERROR_SUCCESS);
  EXPECT_EQ(GetFileAttributesW(deep.c_str()), FILE_ATTRIBUTE_DIRECTORY);
  // The error code is the return value itself, so the last error is not consulted.
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, deep.c_str(), nullptr), ERROR_ALREADY_EXISTS);
  // Relative paths are refused outright and not resolved against the current directory.
  EXPECT_EQ(SHCreateDirectoryExA(nullptr, "relative\\dir", nullptr), ERROR_BAD_PATHNAME);
}

}  // namespace
