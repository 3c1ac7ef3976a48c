// Calendar time: GetLocalTime, GetSystemTime, GetSystemTimeAsFileTime and
// the FILETIME <-> SYSTEMTIME conversions.
//
// A FILETIME counts 100 ns intervals since 1601-01-01 00:00 UTC, the start
// of the 400-year Gregorian cycle that Windows counts from.
#include <w32/error.h>
#include <w32/sync.h>

#include <time.h>

namespace {

constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kTicksPerDay = kTicksPerSecond * 86400;
constexpr int64_t kSecondsFrom1601To1970 = 11644473600LL;
constexpr int64_t kMaxFileTime = 0x7FFFFFFFFFFFFFFFLL;

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int64_t y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Days from 1601-01-01 to y-m-d (proleptic Gregorian), counting through
// whole 400-, 100-, 4- and 1-year blocks.
int64_t DaysSince1601(int64_t y, int m, int d) {
  int64_t years = y - 1601;
  int64_t days = years * 365 + years / 4 - years / 100 + years / 400;
  for (int i = 1; i < m; ++i) days += DaysInMonth(y, i);
  return days + d - 1;
}

void CivilFromDays(int64_t days, int64_t* y, int* m, int* d) {
  int64_t year = 1601 + 400 * (days / 146097);
  days %= 146097;
  while (days >= (IsLeap(year) ? 366 : 365)) {
    days -= IsLeap(year) ? 366 : 365;
    ++year;
  }
  int month = 1;
  while (days >= DaysInMonth(year, month)) {
    days -= DaysInMonth(year, month);
    ++month;
  }
  *y = year;
  *m = month;
  *d = static_cast<int>(days) + 1;
}

int64_t ToTicks(const FILETIME& ft) {
  return static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

FILETIME FromTicks(int64_t ticks) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks));
  ft.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
  return ft;
}

SYSTEMTIME FromTm(const struct tm& tm, long nanoseconds) {
  SYSTEMTIME st;
  st.wYear = static_cast<WORD>(tm.tm_year + 1900);
  st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
  st.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
  st.wDay = static_cast<WORD>(tm.tm_mday);
  st.wHour = static_cast<WORD>(tm.tm_hour);
  st.wMinute = static_cast<WORD>(tm.tm_min);
  st.wSecond = static_cast<WORD>(tm.tm_sec > 59 ? 59 : tm.tm_sec);  // no leap second in SYSTEMTIME
  st.wMilliseconds = static_cast<WORD>(nanoseconds / 1000000);
  return st;
}

// The clock now, broken down by localtime_r or gmtime_r.
SYSTEMTIME Now(struct tm* (*breakDown)(const time_t*, struct tm*)) {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm;
  breakDown(&ts.tv_sec, &tm);
  return FromTm(tm, ts.tv_nsec);
}

// Offset of local time from UTC, in seconds, at the UTC instant `unixSeconds`.
int64_t LocalOffsetAt(int64_t unixSeconds) {
  time_t t = static_cast<time_t>(unixSeconds);
  struct tm tm;
  if (!localtime_r(&t, &tm)) return 0;
  return tm.tm_gmtoff;
}

int64_t UnixSecondsOf(int64_t ticks) {
  int64_t seconds = ticks / kTicksPerSecond;
  return seconds - kSecondsFrom1601To1970;
}

}  // namespace

extern "C" {

void GetLocalTime(SYSTEMTIME* time) {
  if (time) *time = Now(localtime_r);
}

void GetSystemTime(SYSTEMTIME* time) {
  if (time) *time = Now(gmtime_r);
}

void GetSystemTimeAsFileTime(FILETIME* time) {
  if (!time) return;
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  int64_t ticks = (static_cast<int64_t>(ts.tv_sec) + kSecondsFrom1601To1970) * kTicksPerSecond +
                  ts.tv_nsec / 100;
  *time = FromTicks(ticks);
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime) {
  if (!fileTime || !systemTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t ticks = ToTicks(*fileTime);
  if (ticks < 0) {  // Windows refuses values of 2^63 and above
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t days = ticks / kTicksPerDay;
  int64_t rest = ticks % kTicksPerDay;
  int64_t year;
  int month, day;
  CivilFromDays(days, &year, &month, &day);
  SYSTEMTIME st;
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  st.wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  st.wHour = static_cast<WORD>(rest / (kTicksPerSecond * 3600));
  st.wMinute = static_cast<WORD>(rest / (kTicksPerSecond * 60) % 60);
  st.wSecond = static_cast<WORD>(rest / kTicksPerSecond % 60);
  st.wMilliseconds = static_cast<WORD>(rest / 10000 % 1000);
  *systemTime = st;
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime) {
  if (!systemTime || !fileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const SYSTEMTIME& st = *systemTime;
  if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
      st.wDay > DaysInMonth(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 ||
      st.wSecond > 59 || st.wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t days = DaysSince1601(st.wYear, st.wMonth, st.wDay);
  int64_t seconds = days * 86400 + st.wHour * 3600 + st.wMinute * 60 + st.wSecond;
  *fileTime = FromTicks(seconds * kTicksPerSecond + st.wMilliseconds * 10000LL);
  return TRUE;
}

// The offset is the one in force at that instant (so a time in summer gets
// the summer offset where the zone has one).
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime) {
  if (!fileTime || !localFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t ticks = ToTicks(*fileTime);
  int64_t local = ticks + LocalOffsetAt(UnixSecondsOf(ticks)) * kTicksPerSecond;
  if (ticks < 0 || local < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *localFileTime = FromTicks(local);
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, FILETIME* fileTime) {
  if (!localFileTime || !fileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t local = ToTicks(*localFileTime);
  // First guess with the offset at the local reading taken as UTC, then
  // correct with the offset at the guessed instant.
  int64_t guess = local - LocalOffsetAt(UnixSecondsOf(local)) * kTicksPerSecond;
  int64_t utc = local - LocalOffsetAt(UnixSecondsOf(guess)) * kTicksPerSecond;
  if (local < 0 || utc < 0 || utc > kMaxFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *fileTime = FromTicks(utc);
  return TRUE;
}

}  // extern "C"
