// Local date and time, and their texts in the OFD model.
#pragma once

#include <cstdint>
#include <ctime>

#include "base/cca_string.h"

// The C runtime's broken-down local time.
struct CA_DateTime {
  int16_t year;    // since 1900
  int16_t month;   // 0 ... 11
  int16_t day;     // 1 ... 31
  int16_t hour;
  int16_t minute;
  int16_t second;
  int32_t isDST;
};

void CA_GetLocalDateTime(CA_DateTime* out);
// The record of a broken-down time from localtime_r or gmtime_r.
void CA_DateTimeFromTm(const struct tm& tm, CA_DateTime* out);
// Today as "%Y-%m-%d".
CCA_String CA_GetDateString();
// Now as xs:dateTime with the offset of local standard time:
// "2024-05-06T15:04:05+08:00". UTC itself is written "-00:00".
CCA_String CA_GetDateTimeString();

// The same texts for a given moment.
CCA_String CA_FormatDate(time_t when);
CCA_String CA_FormatDateTime(time_t when);
