/*
 * Converts moments into local calendar fields and into date text. The formatters run localtime_r
 * into a zeroed struct tm and hand it to strftime; the two current-time getters pass them
 * time(nullptr).
 */
#include "base/ca_date_time.h"

#include <cstdlib>

void CA_GetLocalDateTime(CA_DateTime* out) {
  if (!out) return;
  time_t now = time(nullptr);
  struct tm tm {};
  localtime_r(&now, &tm);
  CA_DateTimeFromTm(tm, out);
}

void CA_DateTimeFromTm(const struct tm& tm, CA_DateTime* out) {
  // The runtime's bases are kept, so 6 May 2024 is stored as year 124, month 4, day 6.
  out->year = static_cast<int16_t>(tm.tm_year);
  out->month = static_cast<int16_t>(tm.tm_mon);
  out->day = static_cast<int16_t>(tm.tm_mday);
  out->hour = static_cast<int16_t>(tm.tm_hour);
  out->minute = static_cast<int16_t>(tm.tm_min);
  out->second = static_cast<int16_t>(tm.tm_sec);
  out->isDST = tm.tm_isdst;
}

CCA_String CA_FormatDate(time_t when) {
  struct tm tm {};
  localtime_r(&when, &tm);
  char buf[128];
  size_t n = strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return CCA_String(buf, static_cast<int>(n));
}

CCA_String CA_FormatDateTime(time_t when) {
  struct tm tm {};
  localtime_r(&when, &tm);  // also runs tzset, which sets `timezone`
  char buf[128];
  size_t n = strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  // `timezone` is seconds west of UTC for standard time: east is '+', and
  // UTC itself gets '-'.
  const long west = timezone;
  const char sign = west < 0 ? '+' : '-';
  // The sign is taken off before the split. Five and a half hours east, timezone is -19800: 19800
  // / 3600 gives 5 and the remaining 1800 / 60 gives 30, written "+05:30".
  const long offset = west < 0 ? -west : west;
  CCA_String zone;
  zone.Format("%c%02d:%02d", sign, static_cast<int>(offset / 3600), static_cast<int>(offset % 3600 / 60));
  return CCA_String(buf, static_cast<int>(n)) + zone;
}

CCA_String CA_GetDateString() { return CA_FormatDate(time(nullptr)); }

CCA_String CA_GetDateTimeString() { return CA_FormatDateTime(time(nullptr)); }
