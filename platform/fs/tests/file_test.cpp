/*
 * Tests opening, sharing, reading, writing, seeking and closing files and devices through Win32
 * handles. Each test prepares its own file, opens it with CreateFileW or CreateFileA, and compares
 * results, file content and last-error codes. Handles are closed before a file is opened again
 * unless the overlap is what is being tested, because a handle left open with a narrow share mode
 * would make the next open fail. The last two tests cover device names, including one served by an
 * opener registered in the test.
 */
#include <w32/error.h>
#include <w32/fs.h>
#include <w32/path.h>

#include "fs_test_util.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

namespace {

using fs_test::kJunk;

TEST(OpenFile, DispositionsAndTheirLastErrors) {
  std::wstring f = fs_test::FreshFolder() + L"\\a.txt";
  // The steps run in order on one file and each relies on the state left before it: the first two
  // need it missing, the first CREATE_NEW makes it, and the rest find it there.
  struct {
    DWORD disposition;
    bool succeeds;
    DWORD lastError;
  } steps[] = {
      {OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND},
      {TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND},
      {CREATE_NEW, true, ERROR_SUCCESS},
      {CREATE_NEW, false, ERROR_FILE_EXISTS},
      {CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS},
      {OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS},
      {OPEN_EXISTING, true, ERROR_SUCCESS},
      {TRUNCATE_EXISTING, true, ERROR_SUCCESS},
  };
  for (auto& s : steps) {
    SetLastError(kJunk);
    HANDLE h = CreateFileW(f.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, s.disposition, 0, nullptr);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, s.succeeds) << s.disposition;
    // Success sets the last error as well: ERROR_ALREADY_EXISTS when CREATE_ALWAYS or OPEN_ALWAYS
    // met an existing file, ERROR_SUCCESS otherwise. The marker must therefore be gone after each
    // step.
    EXPECT_EQ(GetLastError(), s.lastError) << s.disposition;
    // These opens share nothing, so a handle kept open would turn the next step into a sharing
    // violation.
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  // With the file gone again, OPEN_ALWAYS has to create it, and the last error is how a caller
  // learns which of the two happened.
  DeleteFileW(f.c_str());
  SetLastError(kJunk);
  HANDLE h = CreateFileW(f.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  CloseHandle(h);
}

TEST(OpenFile, MissingFolderIsPathNotFound) {
  std::wstring f = fs_test::FreshFolder() + L"\\no\\such.txt";
  // Even the dispositions that create a file do not create its folder, so all four report the
  // missing path and not a missing file.
  for (DWORD d : {CREATE_NEW, CREATE_ALWAYS, OPEN_EXISTING, OPEN_ALWAYS}) {
    SetLastError(kJunk);
    EXPECT_EQ(CreateFileW(f.c_str(), GENERIC_WRITE, 0, nullptr, d, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND)) << d;
  }
}

TEST(OpenFile, CreateAlwaysTruncatesAndOpenAlwaysKeeps) {
  std::wstring f = fs_test::FreshFolder() + L"\\b.txt";
  fs_test::WriteText(f, "hello");
  HANDLE h = CreateFileW(f.c_str(), GENERIC_READ, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
  EXPECT_EQ(GetFileSize(h, nullptr), 5u);
  // The first handle shares nothing and must be closed before the truncating open can succeed.
  CloseHandle(h);
  h = CreateFileW(f.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  EXPECT_EQ(GetFileSize(h, nullptr), 0u);
  CloseHandle(h);
}

TEST(OpenFile, ShareModesAreEnforcedWithinTheProcess) {
  std::wstring f = fs_test::FreshFolder() + L"\\s.txt";
  fs_test::WriteText(f, "data");
  // Both directions are tried. In the fourth case the first open shares read, which suits the
  // second, but the second does not share write while the first is writing, so it is refused;
  // adding FILE_SHARE_WRITE in the fifth lets it in.
  struct {
    DWORD access1, share1, access2, share2;
    bool second;
  } cases[] = {
      {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, true},
      {GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, FILE_SHARE_READ, false},
      {GENERIC_READ, 0, GENERIC_READ, FILE_SHARE_READ, false},
      {GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, false},  // 2nd must share write
      {GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
      {GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_WRITE,
       FILE_SHARE_READ | FILE_SHARE_WRITE, true},
      {FILE_READ_ATTRIBUTES, 0, GENERIC_READ, FILE_SHARE_READ, true},  // no data access: no conflict
  };
  for (auto& c : cases) {
    HANDLE a = CreateFileW(f.c_str(), c.access1, c.share1, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    SetLastError(kJunk);
    // The first handle is still open here, which is what makes the two share modes meet.
    HANDLE b = CreateFileW(f.c_str(), c.access2, c.share2, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(b != INVALID_HANDLE_VALUE, c.second) << c.access1 << "/" << c.share1 << " then " << c.access2;
    if (b == INVALID_HANDLE_VALUE) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    } else {
      CloseHandle(b);
    }
    // Closing before the next case keeps this open from conflicting with the following pair.
    CloseHandle(a);
  }
  // A refused CREATE_ALWAYS leaves the content alone.
  HANDLE a = CreateFileW(f.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // The share check has to come before truncation. This open fails on both counts: it writes where
  // only reading is shared, and shares nothing while the other handle reads.
  EXPECT_EQ(CreateFileW(f.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
  CloseHandle(a);
  EXPECT_EQ(fs_test::ReadText(f), "data");
}

TEST(OpenFile, DeleteAndRenameNeedShareDelete) {
  std::wstring dir = fs_test::FreshFolder();
  std::wstring f = dir + L"\\d.txt", g = dir + L"\\e.txt";
  fs_test::WriteText(f, "x");
  // This handle shares reading but not deletion, and both deleting and renaming need delete
  // access.
  HANDLE h = CreateFileW(f.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  SetLastError(kJunk);
  EXPECT_FALSE(DeleteFileW(f.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(MoveFileW(f.c_str(), g.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CloseHandle(h);
  // With FILE_SHARE_DELETE added, the rename and then the delete go through while the handle is
  // still open.
  h = CreateFileW(f.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_TRUE(MoveFileW(f.c_str(), g.c_str()));
  EXPECT_TRUE(DeleteFileW(g.c_str()));
  CloseHandle(h);
}

TEST(OpenFile, ReadWriteSeekAndSize) {
  std::wstring f = fs_test::FreshFolder() + L"\\rw.bin";
  HANDLE h = CreateFileW(f.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
  EXPECT_EQ(n, 10u);
  // Moving by 0 from the current position is how the position is read; after ten bytes written it
  // is 10.
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 10u);
  // Four bytes back from the end of ten is position 6, so the read below gets only the 4 bytes
  // left although it asks for 16.
  EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_END), 6u);
  // The zero fill ends the string after the four bytes read, which the string comparison depends
  // on.
  char buf[16] = {};
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(n, 4u);
  EXPECT_STREQ(buf, "6789");
  // At the end a read succeeds with nothing.
  n = 99;
  // End of file is a success with a count of 0, so the count, not the result, tells a reader to
  // stop; starting from 99 shows that it is really written.
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(n, 0u);
  SetLastError(kJunk);
  // The failure value can also be the low half of a valid large position, so callers need the last
  // error to be sure.
  EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  LARGE_INTEGER to, at;
  to.QuadPart = 3;
  ASSERT_TRUE(SetFilePointerEx(h, to, &at, FILE_BEGIN));
  EXPECT_EQ(at.QuadPart, 3);
  // The file is cut at the current position, 3, leaving "012".
  ASSERT_TRUE(SetEndOfFile(h));
  LARGE_INTEGER size;
  ASSERT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size.QuadPart, 3);
  // A start value other than 0 shows that the high half is written even for a small file.
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(h, &high), 3u);
  EXPECT_EQ(high, 0u);
  // OVERLAPPED names the position.
  OVERLAPPED ov = {};
  ov.Offset = 1;
  // The handle stands at 3, the end of the file, where a plain read would return nothing; offset 1
  // in "012" gives "12" instead.
  ASSERT_TRUE(ReadFile(h, buf, 2, &n, &ov));
  EXPECT_EQ(std::string(buf, 2), "12");
  EXPECT_TRUE(FlushFileBuffers(h));
  EXPECT_EQ(GetFileType(h), FILE_TYPE_DISK);
  CloseHandle(h);
}

TEST(OpenFile, AccessIsChecked) {
  std::wstring f = fs_test::FreshFolder() + L"\\ro.txt";
  fs_test::WriteText(f, "abc");
  HANDLE h = CreateFileW(f.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // Starting from 5 shows that a refused write resets the count to 0.
  DWORD n = 5;
  SetLastError(kJunk);
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(SetEndOfFile(h));
  CloseHandle(h);
  // The handle is closed by now, so the error concerns the handle itself and not the access it was
  // opened with.
  SetLastError(kJunk);
  EXPECT_FALSE(ReadFile(h, &n, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(OpenFile, AppendOnlyAccessWritesAtTheEnd) {
  std::wstring f = fs_test::FreshFolder() + L"\\log.txt";
  fs_test::WriteText(f, "one;");
  // FILE_APPEND_DATA without FILE_WRITE_DATA allows writing at the end only.
  HANDLE h = CreateFileW(f.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n;
  // This seek must not affect the write: if it did, "two;" would exactly cover the four bytes of
  // "one;".
  SetFilePointer(h, 0, nullptr, FILE_BEGIN);
  WriteFile(h, "two;", 4, &n, nullptr);
  CloseHandle(h);
  EXPECT_EQ(fs_test::ReadText(f), "one;two;");
}

TEST(OpenFile, DeleteOnCloseAndFolders) {
  std::wstring dir = fs_test::FreshFolder();
  std::wstring f = dir + L"\\tmp.bin";
  HANDLE h = CreateFileW(f.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The file is visible under its name until the handle is closed, and gone right after.
  EXPECT_NE(GetFileAttributesW(f.c_str()), INVALID_FILE_ATTRIBUTES);
  CloseHandle(h);
  EXPECT_EQ(GetFileAttributesW(f.c_str()), INVALID_FILE_ATTRIBUTES);

  SetLastError(kJunk);
  // A folder opens only with FILE_FLAG_BACKUP_SEMANTICS; without it the error is access denied,
  // not a missing file.
  EXPECT_EQ(CreateFileW(dir.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  h = CreateFileW(dir.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                  nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
}

TEST(OpenFile, EightBitNamesAreUtf8) {
  std::wstring dir = fs_test::FreshFolder();
  // Both characters lie outside ASCII and take three bytes each in UTF-8, so treating the narrow
  // name as a single-byte code page would miss the file.
  std::wstring wide = dir + L"\\\u4E2D\u6587.txt";
  fs_test::WriteText(wide, "zh");
  std::string utf8 = w32::WideToUtf8(wide);
  HANDLE h = CreateFileA(utf8.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  struct stat st;
  // Asking the host directly confirms that the converted path names a real file on disk.
  EXPECT_EQ(stat(w32::ToHostPath(wide).c_str(), &st), 0);
}

TEST(OpenFile, NulDeviceSwallowsWrites) {
  // NUL is a device name, so OPEN_EXISTING succeeds without any file being prepared.
  HANDLE h = CreateFileW(L"NUL", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, "abc", 3, &n, nullptr));
  // The full count is reported although nothing is kept.
  EXPECT_EQ(n, 3u);
  CloseHandle(h);
  SetLastError(kJunk);
  // A device name that nothing serves reads as a missing file, not as a bad path.
  EXPECT_EQ(CreateFileW(L"\\\\.\\COM77", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(OpenFile, RegisteredDeviceOpenersServeDeviceNames) {
  struct Echo : w32::IoObject {
    // An I/O object returns an error code and passes the byte count through done. This one hands
    // out at most two bytes, so the caller sees a short read.
    DWORD Read(void* buffer, DWORD size, DWORD* done, OVERLAPPED*) override {
      *done = size < 2 ? size : 2;
      std::memcpy(buffer, "ok", *done);
      return ERROR_SUCCESS;
    }
  };
  // The opener gets the device name and either fills in an object or returns an error code. It is
  // not removed when the test ends, so refusing other names keeps it from answering for them
  // later.
  w32::RegisterDeviceOpener([](std::wstring_view name, DWORD, DWORD, DWORD,
                               std::shared_ptr<w32::IoObject>* out) -> DWORD {
    if (name != L"\\\\.\\COM5") return ERROR_FILE_NOT_FOUND;
    *out = std::make_shared<Echo>();
    return ERROR_SUCCESS;
  });
  HANDLE h = CreateFileA("\\\\.\\COM5", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char buf[4] = {};
  DWORD n = 0;
  // Four bytes are asked for and two arrive; the zeroed buffer ends the string for the comparison.
  EXPECT_TRUE(ReadFile(h, buf, 4, &n, nullptr));
  EXPECT_STREQ(buf, "ok");
  EXPECT_EQ(GetFileType(h), FILE_TYPE_CHAR);
  CloseHandle(h);
}

}  // namespace
