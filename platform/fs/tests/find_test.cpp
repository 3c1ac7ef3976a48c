/*
 * Tests file searches: which names a pattern matches, what the result structure holds, and how
 * failures are told apart. FindAll runs a complete search for a pattern and returns the names,
 * which the tests compare with an expected set. The other tests call the search functions directly
 * to look at single fields and error codes.
 */
#include <w32/error.h>
#include <w32/fs.h>

#include "fs_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

using fs_test::kJunk;

// Gathers the names of one search. A set is used so that the order of the results does not matter;
// a failed search gives an empty set, just as one without matches does.
std::set<std::wstring> FindAll(const std::wstring& pattern) {
  std::set<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(pattern.c_str(), &data);
  // Without a search handle there is nothing to continue or close.
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    names.insert(data.cFileName);
  } while (FindNextFileW(h, &data));
  // The loop ends on any false result, so this makes sure the list ran out and the search did not
  // break off with another error.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(h));
  return names;
}

TEST(Find, WildcardsMatchWithoutCase) {
  std::wstring dir = fs_test::FreshFolder();
  for (const wchar_t* n : {L"Scan1.JPG", L"scan2.jpg", L"scan10.jpg", L"notes.txt", L"README", L"a.jpeg"})
    fs_test::WriteText(dir + L"\\" + n, "x");
  CreateDirectoryW((dir + L"\\sub").c_str(), nullptr);
  using Set = std::set<std::wstring>;
  // A question mark stands for one character here, so SCAN?.jpg takes Scan1.JPG but not
  // scan10.jpg. The pattern README.* matches a name without a dot, and *.* matches everything,
  // including the dot entries and the folder.
  struct {
    const wchar_t* pattern;
    Set names;
  } cases[] = {
      {L"*.jpg", {L"Scan1.JPG", L"scan2.jpg", L"scan10.jpg"}},
      {L"SCAN?.jpg", {L"Scan1.JPG", L"scan2.jpg"}},
      {L"*.jp*", {L"Scan1.JPG", L"scan2.jpg", L"scan10.jpg", L"a.jpeg"}},
      {L"readme", {L"README"}},
      {L"README.*", {L"README"}},
      {L"*.*",
       {L".", L"..", L"Scan1.JPG", L"scan2.jpg", L"scan10.jpg", L"notes.txt", L"README", L"a.jpeg", L"sub"}},
      {L"s*", {L"Scan1.JPG", L"scan2.jpg", L"scan10.jpg", L"sub"}},
  };
  for (auto& c : cases) EXPECT_EQ(FindAll(dir + L"\\" + c.pattern), c.names) << c.pattern;
}

TEST(Find, DataHasWindowsShape) {
  std::wstring dir = fs_test::FreshFolder();
  fs_test::WriteText(dir + L"\\one.bin", "12345");
  CreateDirectoryW((dir + L"\\folder").c_str(), nullptr);
  WIN32_FIND_DATAA data;
  // Filling the structure first exposes fields the search does not write; the empty alternate name
  // below has to be set explicitly to pass.
  std::memset(&data, 0x55, sizeof data);
  HANDLE h = FindFirstFileA(w32::WideToUtf8(dir + L"\\one.*").c_str(), &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(data.cFileName, "one.bin");
  EXPECT_EQ(data.cAlternateFileName[0], '\0');
  EXPECT_EQ(data.nFileSizeLow, 5u);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
  SetLastError(kJunk);
  // The pattern has one match, already returned by the first call, so the next call reports the
  // end of the list.
  EXPECT_FALSE(FindNextFileA(h, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(h));

  WIN32_FIND_DATAW wdata;
  h = FindFirstFileW((dir + L"\\fold*").c_str(), &wdata);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::wstring(wdata.cFileName), L"folder");
  EXPECT_TRUE(wdata.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  FindClose(h);
}

TEST(Find, FailuresTellMissingFolderFromNoMatch) {
  std::wstring dir = fs_test::FreshFolder();
  WIN32_FIND_DATAW data;
  SetLastError(kJunk);
  // The folder exists, and not even its dot entries match *.none, so the error is a missing file
  // and not a missing path.
  EXPECT_EQ(FindFirstFileW((dir + L"\\*.none").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  SetLastError(kJunk);
  EXPECT_EQ(FindFirstFileW((dir + L"\\missing\\*").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // FindClose takes only search handles.
  SetLastError(kJunk);
  // This handle value did not come from a search, and it must be rejected by an error instead of
  // being used as a pointer.
  EXPECT_FALSE(FindClose(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x7ff0))));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Find, DriveRootHasNoDotEntries) {
  // The result is ignored so that a folder already there does no harm, but anything else on drive
  // R would fail the comparison. Unlike the *.* search in an ordinary folder, a drive root lists
  // neither dot entry.
  CreateDirectoryW(L"R:\\only", nullptr);
  EXPECT_EQ(FindAll(L"R:\\*"), std::set<std::wstring>{L"only"});
}

}  // namespace
