// Zip entry times: MS-DOS date/time words and Unix times.
#pragma once

#include <cstdint>

#include "base/ca_date_time.h"

// (date << 16 | time): year since 1980 in bits 25-31, month 1-12 in 21-24,
// day in 16-20, hour in 11-15, minute in 5-10, seconds / 2 in 0-4.
void CA_DosDateTimeToDate(uint32_t dosDateTime, CA_DateTime* out);
// The DOS form of a time; odd seconds round down. Times before 1980 give
// 1980-01-01 00:00:00 and times after 2107 give 2107-12-31 23:59:58, the
// range the format can hold.
uint32_t CA_DateToDosDateTime(const CA_DateTime& time);
// Seconds since 1970, taken as UTC.
void CA_UnixTimeToDate(uint32_t unixTime, CA_DateTime* out);
