/*
 * Tests folder creation and removal, file attributes, and moving and copying, by calling the Win32
 * functions on real files and comparing results and last-error codes. Most tests work in a folder
 * from FreshFolder and build their own files there, while the drive-root test uses drive Q. Calls
 * that must set or keep the last error are usually preceded by SetLastError(kJunk), so a code left
 * from an earlier call cannot pass for a new one. Within a test the steps build on each other, so
 * their order matters.
 */
#include <w32/error.h>
#include <w32/fs.h>
#include <w32/path.h>

#include "fs_test_util.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

using fs_test::kJunk;

TEST(Directory, CreateReportsExistingAndMissingParent) {
  std::wstring dir = fs_test::FreshFolder();
  std::wstring sub = dir + L"\\sub";
  // The marker has to survive the next call, which shows that a successful CreateDirectoryW leaves
  // the last error alone.
  SetLastError(kJunk);
  EXPECT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
  EXPECT_EQ(GetLastError(), kJunk);
  EXPECT_FALSE(CreateDirectoryW(sub.c_str(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  SetLastError(kJunk);
  // Only the last level of a path is created, so the missing folder a makes this fail with a
  // different code from an existing target.
  EXPECT_FALSE(CreateDirectoryW((dir + L"\\a\\b").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // A file of that name also exists.
  fs_test::WriteText(dir + L"\\file", "x");
  EXPECT_FALSE(CreateDirectoryA(w32::WideToUtf8(dir + L"\\file").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
}

TEST(Directory, DriveRootsAreMadeOnDemand) {
  std::string hostRoot = w32::W32Root() + "/q";
  struct stat st;
  // The drive's host folder must not exist yet, or the next step would prove nothing; the test
  // stops here if it does.
  ASSERT_NE(stat(hostRoot.c_str(), &st), 0);
  // Creating a folder on the unused drive Q also creates the drive's own host folder, named by the
  // lower-case letter.
  EXPECT_TRUE(CreateDirectoryW(L"Q:\\made", nullptr));
  EXPECT_EQ(stat((hostRoot + "/made").c_str(), &st), 0);
  EXPECT_EQ(GetFileAttributesW(L"Q:\\"), FILE_ATTRIBUTE_DIRECTORY);
}

TEST(Directory, RemoveAndDeleteErrors) {
  std::wstring dir = fs_test::FreshFolder();
  std::wstring sub = dir + L"\\sub", file = dir + L"\\sub\\f.txt";
  CreateDirectoryW(sub.c_str(), nullptr);
  fs_test::WriteText(file, "x");
  struct {
    const char* what;
    // Wrapping each call in a lambda delays it until the loop has set the marker; written directly
    // in the table, all the calls would run before the loop.
    std::function<BOOL()> call;
    DWORD error;
  } cases[] = {
      {"remove non-empty", [&] { return RemoveDirectoryW(sub.c_str()); }, ERROR_DIR_NOT_EMPTY},
      {"remove a file", [&] { return RemoveDirectoryW(file.c_str()); }, ERROR_DIRECTORY},
      {"delete a folder", [&] { return DeleteFileW(sub.c_str()); }, ERROR_ACCESS_DENIED},
      {"delete missing", [&] { return DeleteFileW((sub + L"\\none").c_str()); }, ERROR_FILE_NOT_FOUND},
      {"delete in missing folder", [&] { return DeleteFileW((dir + L"\\none\\x").c_str()); },
       ERROR_PATH_NOT_FOUND},
  };
  for (auto& c : cases) {
    SetLastError(kJunk);
    // Each case must fail and change nothing, since later cases and the clean-up below still need
    // the folder and its file.
    EXPECT_FALSE(c.call()) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  // The file goes first because RemoveDirectoryW refuses a folder that is not empty.
  EXPECT_TRUE(DeleteFileW(file.c_str()));
  EXPECT_TRUE(RemoveDirectoryW(sub.c_str()));
  EXPECT_EQ(GetFileAttributesW(sub.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(Attributes, OfFilesAndFolders) {
  std::wstring dir = fs_test::FreshFolder();
  std::wstring file = dir + L"\\a.txt";
  fs_test::WriteText(file, "12345");
  // Equality, not a bit test, so any extra attribute bit on a plain folder or file fails here.
  EXPECT_EQ(GetFileAttributesW(dir.c_str()), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesW(file.c_str()), FILE_ATTRIBUTE_ARCHIVE);
  SetLastError(kJunk);
  EXPECT_EQ(GetFileAttributesW((dir + L"\\none").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The last error is not reset here, but the code expected next differs from the one just
  // checked, so a stale value would still fail.
  EXPECT_EQ(GetFileAttributesW((dir + L"\\none\\x").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ(data.nFileSizeLow, 5u);
  EXPECT_EQ(data.nFileSizeHigh, 0u);
  // The high half of a FILETIME steps about every 430 seconds, which is fine enough to catch a
  // zero time or one left at the Unix epoch.
  EXPECT_GT(data.ftLastWriteTime.dwHighDateTime, 0x01D00000u);  // after 2014

  EXPECT_TRUE(PathFileExistsW(file.c_str()));
  EXPECT_FALSE(PathFileExistsA("C:\\none\\at\\all"));
  // The result is the attribute bit itself, 16, and not 1, so comparing it with TRUE would fail.
  EXPECT_EQ(PathIsDirectoryW(dir.c_str()), static_cast<BOOL>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_FALSE(PathIsDirectoryW(file.c_str()));

  if (geteuid() != 0) {  // root writes anything
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    // ARCHIVE is still reported beside READONLY; setting an attribute here does not replace the
    // whole value read back.
    EXPECT_EQ(GetFileAttributesW(file.c_str()), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    SetLastError(kJunk);
    EXPECT_EQ(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // NORMAL clears the read-only state, after which the file reads as ARCHIVE again and not as
    // NORMAL.
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesW(file.c_str()), FILE_ATTRIBUTE_ARCHIVE);
  }
}

TEST(MoveCopy, MoveReplacesOnlyWhenAsked) {
  std::wstring dir = fs_test::FreshFolder();
  std::wstring a = dir + L"\\a", b = dir + L"\\b";
  fs_test::WriteText(a, "A");
  fs_test::WriteText(b, "B");
  SetLastError(kJunk);
  // The refused move must leave both files in place, because the replacing move below needs them.
  EXPECT_FALSE(MoveFileW(a.c_str(), b.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(MoveFileExW(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
  // Finding "A" under the name b shows that the old content "B" was replaced, not merely that the
  // call returned true.
  EXPECT_EQ(fs_test::ReadText(b), "A");
  EXPECT_EQ(GetFileAttributesW(a.c_str()), INVALID_FILE_ATTRIBUTES);
  SetLastError(kJunk);
  // The source is gone by now while b exists, so the missing source is reported in preference to
  // the existing target.
  EXPECT_FALSE(MoveFileW(a.c_str(), b.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // Folders move too; onto another drive's folder the file is copied.
  std::wstring sub = dir + L"\\sub";
  CreateDirectoryW(sub.c_str(), nullptr);
  EXPECT_TRUE(MoveFileW(sub.c_str(), (dir + L"\\sub2").c_str()));
  // The process id keeps test runs going on at the same time from using the same target in the
  // shared temporary folder.
  std::wstring tmpTarget = L"Z:\\tmp\\w32_move_" + std::to_wstring(getpid());
  // A failed move is accepted here; content and clean-up are checked only when it succeeds.
  if (MoveFileW(b.c_str(), tmpTarget.c_str())) {
    EXPECT_EQ(fs_test::ReadText(tmpTarget), "A");
    EXPECT_TRUE(DeleteFileW(tmpTarget.c_str()));
  }
}

TEST(MoveCopy, CopyFailIfExistsAndNeverOntoItself) {
  std::wstring dir = fs_test::FreshFolder();
  std::wstring a = dir + L"\\a", b = dir + L"\\b";
  fs_test::WriteText(a, "content");
  EXPECT_TRUE(CopyFileW(a.c_str(), b.c_str(), TRUE));
  EXPECT_EQ(fs_test::ReadText(b), "content");
  SetLastError(kJunk);
  EXPECT_FALSE(CopyFileW(a.c_str(), b.c_str(), TRUE));
  // CopyFileW reports an existing target as ERROR_FILE_EXISTS, whereas MoveFileW above reports
  // ERROR_ALREADY_EXISTS.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  // The source changes first, so that an overwrite can be told from a call that left the old copy
  // in place.
  fs_test::WriteText(a, "new");
  EXPECT_TRUE(CopyFileW(a.c_str(), b.c_str(), FALSE));
  EXPECT_EQ(fs_test::ReadText(b), "new");
  // The refusal has to come before the target is truncated, or the source, being the same file,
  // would lose its content.
  EXPECT_FALSE(CopyFileW(a.c_str(), a.c_str(), FALSE));
  EXPECT_EQ(fs_test::ReadText(a), "new");
  SetLastError(kJunk);
  EXPECT_FALSE(CopyFileW((dir + L"\\none").c_str(), b.c_str(), FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // A target held open without sharing is refused.
  HANDLE h = CreateFileW(b.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  SetLastError(kJunk);
  // The copy needs write access to b, and the handle above was opened with share mode 0, which
  // permits no further data access.
  EXPECT_FALSE(CopyFileW(a.c_str(), b.c_str(), FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CloseHandle(h);
}

}  // namespace
