/*
 * Converts packed DOS times and Unix seconds to CA_DateTime, and CA_DateTime back to the DOS form.
 * Years count from 1900 and months from 0 in CA_DateTime, so the DOS conversions shift both.
 */
#include "base/ca_zip_time.h"

#include <ctime>

void CA_DosDateTimeToDate(uint32_t dos, CA_DateTime* out) {
  // DOS years start at 1980: a stored 44 gives 124, meaning 2024.
  out->year = static_cast<int16_t>(80 + ((dos >> 25) & 0x7F));
  out->month = static_cast<int16_t>(((dos >> 21) & 0x0F) - 1);
  out->day = static_cast<int16_t>((dos >> 16) & 0x1F);
  out->hour = static_cast<int16_t>((dos >> 11) & 0x1F);
  out->minute = static_cast<int16_t>((dos >> 5) & 0x3F);
  out->second = static_cast<int16_t>(2 * (dos & 0x1F));
  out->isDST = 0;
}

uint32_t CA_DateToDosDateTime(const CA_DateTime& t) {
  if (t.year < 80) return (1u << 21) | (1u << 16);
  if (t.year > 80 + 127) return (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
  // Only the year is range-checked; the other fields must already be valid, or their bits spill
  // into neighbouring ones.
  return (static_cast<uint32_t>(t.year - 80) << 25) | (static_cast<uint32_t>(t.month + 1) << 21) |
         (static_cast<uint32_t>(t.day) << 16) | (static_cast<uint32_t>(t.hour) << 11) |
         (static_cast<uint32_t>(t.minute) << 5) | static_cast<uint32_t>(t.second / 2);
}

void CA_UnixTimeToDate(uint32_t unixTime, CA_DateTime* out) {
  time_t when = static_cast<time_t>(unixTime);
  struct tm tm {};
  gmtime_r(&when, &tm);
  CA_DateTimeFromTm(tm, out);  // UTC knows no daylight saving: isDST is 0
}
