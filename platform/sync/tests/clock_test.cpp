#include <w32/error.h>
#include <w32/sync.h>

#include <gtest/gtest.h>

#include <time.h>

namespace {

TEST(Clock, TickCountNeverGoesBackAndAgreesWithTheCounter) {
  ULONGLONG last = GetTickCount64();
  for (int i = 0; i < 10000; ++i) {
    ULONGLONG now = GetTickCount64();
    ASSERT_GE(now, last);
    last = now;
  }
  // The 32-bit count is the low half of the 64-bit one (it wraps after 49.7 days).
  ULONGLONG before = GetTickCount64();
  DWORD low = GetTickCount();
  ULONGLONG after = GetTickCount64();
  EXPECT_GE(low, static_cast<DWORD>(before));
  EXPECT_LE(low, static_cast<DWORD>(after));

  LARGE_INTEGER freq, c1, c2;
  ASSERT_TRUE(QueryPerformanceFrequency(&freq));
  EXPECT_EQ(freq.QuadPart, 10000000);
  ASSERT_TRUE(QueryPerformanceCounter(&c1));
  Sleep(0);
  ASSERT_TRUE(QueryPerformanceCounter(&c2));
  EXPECT_GE(c2.QuadPart, c1.QuadPart);
  // Counter and tick count run on the same clock.
  LONGLONG tickFromCounter = c2.QuadPart / 10000;
  EXPECT_LE(static_cast<ULONGLONG>(tickFromCounter), GetTickCount64());
  EXPECT_GE(static_cast<ULONGLONG>(tickFromCounter) + 1000, GetTickCount64());
  EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}

TEST(Clock, SleepLastsAtLeastItsTime) {
  LARGE_INTEGER c1, c2;
  QueryPerformanceCounter(&c1);
  Sleep(15);
  QueryPerformanceCounter(&c2);
  EXPECT_GE(c2.QuadPart - c1.QuadPart, 15 * 10000);
  EXPECT_EQ(SleepEx(1, TRUE), 0u);
}

TEST(Clock, MultimediaTimer) {
  EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
  EXPECT_EQ(timeEndPeriod(1), TIMERR_NOERROR);
  EXPECT_EQ(timeBeginPeriod(0), TIMERR_NOCANDO);
  DWORD t = timeGetTime();
  EXPECT_LE(GetTickCount() - t, 1000u);  // the same clock (difference survives the wrap)
}

}  // namespace
