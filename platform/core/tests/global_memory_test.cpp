/*
 * Checks the global memory calls through their public interface: fixed blocks are their own
 * address, moveable ones count their locks, and handles not in the table are refused.
 */
#include <w32/error.h>
#include <w32/memory.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(GlobalMemory, FixedBlockIsItsOwnAddressAndZeroFilled) {
  HGLOBAL h = GlobalAlloc(GPTR, 64);
  ASSERT_NE(h, nullptr);
  unsigned char* p = static_cast<unsigned char*>(GlobalLock(h));
  EXPECT_EQ(static_cast<void*>(p), h);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(p[i], 0) << i;
  EXPECT_EQ(GlobalSize(h), 64u);
  EXPECT_FALSE(GlobalUnlock(h));  // a fixed block is never counted as locked
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, MoveableBlockCountsLocks) {
  HGLOBAL h = GlobalAlloc(GHND, 10);
  ASSERT_NE(h, nullptr);
  void* p = GlobalLock(h);
  ASSERT_NE(p, nullptr);
  EXPECT_NE(p, h);
  EXPECT_EQ(GlobalLock(h), p);
  EXPECT_TRUE(GlobalUnlock(h));
  // A planted value, so the ERROR_SUCCESS read below must have been written by the final unlock.
  SetLastError(12345);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  // With no lock left the count must stay at zero; being unsigned, it would otherwise wrap.
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, UnknownAndFreedHandlesAreRefused) {
  int local = 0;
  // A real address that GlobalAlloc never returned, so the table has no entry for it.
  HGLOBAL bogus = &local;
  EXPECT_EQ(GlobalLock(bogus), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GlobalFree(bogus), bogus);
  EXPECT_EQ(GlobalSize(bogus), 0u);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
  ASSERT_EQ(GlobalFree(h), nullptr);
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalFree(h), h);
}

}  // namespace
