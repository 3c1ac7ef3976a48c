#include <w32/error.h>
#include <w32/sync.h>

#include <gtest/gtest.h>

#include <time.h>

#include <cstdlib>
#include <cstring>

namespace {

bool SameAsTm(const SYSTEMTIME& st, const struct tm& tm) {
  return st.wYear == tm.tm_year + 1900 && st.wMonth == tm.tm_mon + 1 && st.wDay == tm.tm_mday &&
         st.wDayOfWeek == tm.tm_wday && st.wHour == tm.tm_hour && st.wMinute == tm.tm_min &&
         st.wSecond == tm.tm_sec;
}

// The seconds of the real-time clock the calls read. time() may read a
// coarser copy of it that lags a few milliseconds behind, so a reading
// taken just after a second begins could look later than both of its own.
time_t ClockSeconds() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts.tv_sec;
}

// Reads the clock through `get` and through the C library around it; one of
// the C library readings matches (the second may tick between them).
template <class Get, class Convert>
void ExpectMatchesClock(Get get, Convert convert) {
  time_t before = ClockSeconds();
  SYSTEMTIME st;
  get(&st);
  time_t after = ClockSeconds();
  struct tm a, b;
  convert(&before, &a);
  convert(&after, &b);
  EXPECT_TRUE(SameAsTm(st, a) || SameAsTm(st, b))
      << st.wYear << "-" << st.wMonth << "-" << st.wDay << " " << st.wHour << ":" << st.wMinute;
  EXPECT_LT(st.wMilliseconds, 1000);
}

TEST(Calendar, LocalTimeIsChinaStandardTime) {
  ASSERT_STREQ(getenv("TZ"), "Asia/Shanghai");
  ExpectMatchesClock(GetLocalTime, localtime_r);
  ExpectMatchesClock(GetSystemTime, gmtime_r);
  SYSTEMTIME local, utc;
  GetLocalTime(&local);
  GetSystemTime(&utc);
  int diff = (local.wHour - utc.wHour + 24) % 24;
  EXPECT_TRUE(diff == 8 || (diff == 9 && local.wMinute == 0)) << diff;
}

struct DateCase {
  SYSTEMTIME st;  // year, month, day of week, day, hour, minute, second, ms
  ULONGLONG ticks;
};

const DateCase kDates[] = {
    {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
    {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ull},
    {{2000, 2, 2, 29, 23, 59, 59, 999}, 125963423999990000ull},
    {{2024, 3, 5, 15, 9, 5, 7, 250}, 133549671072500000ull},
    {{2100, 3, 1, 1, 0, 0, 0, 0}, 157520160000000000ull},
};

FILETIME Ft(ULONGLONG t) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(t);
  ft.dwHighDateTime = static_cast<DWORD>(t >> 32);
  return ft;
}

ULONGLONG Ticks(const FILETIME& ft) {
  return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

TEST(Calendar, SystemTimeAndFileTimeConvertBothWays) {
  for (const auto& c : kDates) {
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft)) << c.st.wYear;
    EXPECT_EQ(Ticks(ft), c.ticks) << c.st.wYear;
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(memcmp(&back, &c.st, sizeof back), 0)
        << c.st.wYear << " day of week " << back.wDayOfWeek << " day " << back.wDay;
  }
}

TEST(Calendar, InvalidDatesAreRefused) {
  const SYSTEMTIME bad[] = {
      {1600, 12, 0, 31, 0, 0, 0, 0}, {2023, 2, 0, 29, 0, 0, 0, 0}, {1900, 2, 0, 29, 0, 0, 0, 0},
      {2024, 13, 0, 1, 0, 0, 0, 0},  {2024, 0, 0, 1, 0, 0, 0, 0},  {2024, 4, 0, 31, 0, 0, 0, 0},
      {2024, 1, 0, 0, 0, 0, 0, 0},   {2024, 1, 0, 1, 24, 0, 0, 0}, {2024, 1, 0, 1, 0, 60, 0, 0},
      {2024, 1, 0, 1, 0, 0, 60, 0},  {2024, 1, 0, 1, 0, 0, 0, 1000},
  };
  for (const auto& st : bad) {
    FILETIME ft{1, 2};
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(ft.dwLowDateTime, 1u);
  }
  FILETIME huge = Ft(0x8000000000000000ull);
  SYSTEMTIME st;
  EXPECT_FALSE(FileTimeToSystemTime(&huge, &st));
}

TEST(Calendar, SystemTimeAsFileTimeAndLocalFileTime) {
  FILETIME now;
  time_t before = ClockSeconds();
  GetSystemTimeAsFileTime(&now);
  time_t after = ClockSeconds();
  ULONGLONG seconds = Ticks(now) / 10000000 - 11644473600ull;
  EXPECT_GE(seconds, static_cast<ULONGLONG>(before));
  EXPECT_LE(seconds, static_cast<ULONGLONG>(after));

  FILETIME utc = Ft(kDates[3].ticks), local, back;
  ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
  EXPECT_EQ(Ticks(local) - Ticks(utc), 8ull * 3600 * 10000000);
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
  EXPECT_EQ(Ticks(back), Ticks(utc));
}

}  // namespace
