/*
 * Checks that the last error is kept per thread and that common errno values map to the right
 * Windows numbers.
 */
#include <w32/error.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

TEST(LastError, IsPerThread) {
  SetLastError(5);
  DWORD other = 0;
  std::thread t([&] {
    other = GetLastError();
    SetLastError(7);
  });
  t.join();
  // Read after join, so the access is ordered; a new thread starts at 0, not at its creator's 5.
  EXPECT_EQ(other, 0u);
  EXPECT_EQ(GetLastError(), 5u);
}

TEST(LastError, ErrnoTableGivesWindowsNumbers) {
  struct {
    int err;
    DWORD win;
  } cases[] = {{ENOENT, 2}, {ENOTDIR, 3}, {EACCES, 5}, {EBADF, 6},    {ENOMEM, 8},
               {EEXIST, 183}, {EINVAL, 87}, {ENOSPC, 112}, {ENOTEMPTY, 145}, {0, 0}};
  for (auto& c : cases) {
    EXPECT_EQ(w32::Win32ErrorFromErrno(c.err), c.win) << c.err;
  }
  EXPECT_EQ(w32::SetLastErrorFromErrno(EEXIST), 183u);
  EXPECT_EQ(GetLastError(), 183u);
}
