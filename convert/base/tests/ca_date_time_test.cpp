/*
 * Checks date and time texts for one fixed moment under several time zones, then for the current
 * clock. A ZoneScope must be alive while a text is formatted; its destructor puts Asia/Shanghai
 * back, which the last test needs for its +08:00.
 */
#include "base/ca_date_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Runs with the zone set, then restores the test main's Asia/Shanghai.
class ZoneScope {
 public:
  explicit ZoneScope(const char* tz) {
    setenv("TZ", tz, 1);
    // localtime_r need not reread TZ by itself, so the change is applied here.
    tzset();
  }
  ~ZoneScope() {
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
  }
};

// 2024-05-06 07:04:05 UTC
constexpr time_t kMoment = 1714979045;

TEST(CA_DateTime, TextsAtUtcPlusEight) {
  ZoneScope zone("Asia/Shanghai");
  EXPECT_STREQ("2024-05-06T15:04:05+08:00", CA_FormatDateTime(kMoment).GetCStr());
  EXPECT_STREQ("2024-05-06", CA_FormatDate(kMoment).GetCStr());
}

TEST(CA_DateTime, TextsAtUtc) {
  ZoneScope zone("UTC");
  // A zero offset is written with a minus sign, neither as +00:00 nor as Z.
  EXPECT_STREQ("2024-05-06T07:04:05-00:00", CA_FormatDateTime(kMoment).GetCStr());
}

TEST(CA_DateTime, WestOfUtcAndHalfHours) {
  {
    ZoneScope zone("America/New_York");  // standard time, whatever the season
    std::string s = CA_FormatDateTime(kMoment).GetCStr();
    EXPECT_EQ("-05:00", s.substr(s.size() - 6)) << s;
  }
  {
    ZoneScope zone("Asia/Kolkata");
    std::string s = CA_FormatDateTime(kMoment).GetCStr();
    // 07:04 UTC plus 5:30 is 12:34; the minutes of the offset count too.
    EXPECT_EQ("2024-05-06T12:34:05+05:30", s);
  }
}

TEST(CA_DateTime, NowMatchesTheClock) {
  CA_DateTime now;
  CA_GetLocalDateTime(&now);
  time_t t = time(nullptr);
  struct tm tm {};
  localtime_r(&t, &tm);
  // Year and month follow struct tm: years since 1900 and months from 0.
  EXPECT_EQ(tm.tm_year, now.year);
  EXPECT_EQ(tm.tm_mon, now.month);
  std::string date = CA_GetDateString().GetCStr();
  EXPECT_EQ(10u, date.size());
  std::string full = CA_GetDateTimeString().GetCStr();
  EXPECT_EQ(date, full.substr(0, 10));
  // Ten characters of date, the T and eight of time put the offset at index 19.
  EXPECT_EQ("+08:00", full.substr(19));
}

}  // namespace
