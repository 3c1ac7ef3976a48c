/*
 * Checks that a semaphore's count goes down by one for each successful wait, goes up by the
 * released amount and never passes its maximum. One test follows the count on a single thread, one
 * uses blocked threads to match wakes to releases, and the last goes through the refused arguments
 * and the largest count.
 */
#include "sync_test_util.h"

#include <w32/error.h>
#include <w32/sync.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using synctest::ScopedHandle;

// The count starts at 2 of 3 and two waits bring it to 0. Releasing 3 reports the previous 0 and
// fills it. One more would make 4, so that release fails whole, leaving both the count and
// previous untouched. A wait then makes it 2, which the last release reports.
TEST(Semaphore, EachWaitTakesOneAndReleaseAddsUpToTheMaximum) {
  ScopedHandle sem(CreateSemaphoreW(nullptr, 2, 3, nullptr));
  ASSERT_NE(sem.get(), nullptr);
  EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_TIMEOUT);

  LONG previous = -1;
  EXPECT_TRUE(ReleaseSemaphore(sem, 3, &previous));
  EXPECT_EQ(previous, 0);
  SetLastError(0);
  previous = -1;
  EXPECT_FALSE(ReleaseSemaphore(sem, 1, &previous));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
  EXPECT_EQ(previous, -1);
  EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseSemaphore(sem, 1, &previous));
  EXPECT_EQ(previous, 2);
}

TEST(Semaphore, ReleaseWakesAsManyWaitersAsItAdds) {
  ScopedHandle sem(CreateSemaphoreW(nullptr, 0, 10, nullptr));
  std::atomic<int> through{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      if (WaitForSingleObject(sem, INFINITE) == WAIT_OBJECT_0) ++through;
    });
  // All four threads must be blocked first, so that the release of 3 wakes waiters instead of
  // leaving a count for late arrivals.
  ASSERT_TRUE(synctest::WaitersReach(sem, 4));
  ReleaseSemaphore(sem, 3, nullptr);
  ASSERT_TRUE(synctest::Eventually([&] { return through == 3; }));
  // The three released units went to the three threads, so nothing is left for this wait while the
  // fourth thread still blocks.
  EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_TIMEOUT);
  // Frees the last thread; without it the joins would never finish.
  ReleaseSemaphore(sem, 1, nullptr);
  for (auto& t : threads) t.join();
  EXPECT_EQ(through, 4);
}

// The initial count must lie between 0 and the maximum, and the maximum must be at least 1.
TEST(Semaphore, BadCountsAreRefused) {
  struct {
    LONG initial, maximum;
  } bad[] = {{-1, 5}, {6, 5}, {0, 0}, {0, -1}};
  for (auto& c : bad) {
    SetLastError(0);
    EXPECT_EQ(CreateSemaphoreW(nullptr, c.initial, c.maximum, nullptr), nullptr)
        << c.initial << "/" << c.maximum;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  ScopedHandle sem(CreateSemaphoreA(nullptr, 0, 0x7fffffff, nullptr));
  for (LONG count : {0, -1}) {
    SetLastError(0);
    EXPECT_FALSE(ReleaseSemaphore(sem, count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  // Goes from 0 straight to the maximum, which also shows that the refused releases above added
  // nothing.
  EXPECT_TRUE(ReleaseSemaphore(sem, 0x7fffffff, nullptr));
  EXPECT_FALSE(ReleaseSemaphore(sem, 1, nullptr));  // no overflow past the maximum
  SetLastError(0);
  EXPECT_FALSE(ReleaseSemaphore(nullptr, 1, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
