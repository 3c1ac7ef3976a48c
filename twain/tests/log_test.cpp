// The library's lines in the shared dated log, and its monthly purge.
#include "scanner_log.h"
#include "scanner_session.h"

#include <gtest/gtest.h>

#include <w32/sync.h>

#include <filesystem>

using velmora_test::ReadFile;
using velmora_test::ScannerSession;

namespace {

std::string LogFolder() { return ck_test::RootDir() + "/c/datelog"; }

// Month and day are padded with zeros, so 2 January 2027 gives VelmoraScanner_20270102.log.
std::string LogFile(int year, int month, int day) {
  char name[64];
  snprintf(name, sizeof name, "/VelmoraScanner_%04d%02d%02d.log", year, month, day);
  return LogFolder() + name;
}

}  // namespace

TEST(ScannerLog, LinesLandInTheSharedDailyFile) {
  // The library does not make this folder itself, as the next test shows, so without this line
  // there would be no log to read.
  std::filesystem::create_directories(LogFolder());
  ScannerSession s;
  ASSERT_TRUE(s.Load());
  ASSERT_TRUE(s.InitScanner(""));
  SYSTEMTIME now;
  GetLocalTime(&now);
  std::string text = ReadFile(LogFile(now.wYear, now.wMonth, now.wDay));
  EXPECT_NE(text.find("[Source:dllmain.cpp][line:"), std::string::npos);
  EXPECT_NE(text.find("]enter InitScanner\r\n"), std::string::npos);
  EXPECT_NE(text.find("]m_dllPath is Z:\\"), std::string::npos);
  EXPECT_NE(text.find("TWAINDSM.dll\r\n"), std::string::npos);
  EXPECT_NE(text.find("[Source:twainapp.cpp]"), std::string::npos);
}

TEST(ScannerLog, MissingFolderIsNotCreated) {
  std::filesystem::remove_all(LogFolder());  // an earlier test of the run may have made it
  ScannerSession s;
  ASSERT_TRUE(s.Load());
  ASSERT_TRUE(s.InitScanner(""));
  // A log that cannot be written must not keep the scanner from opening.
  EXPECT_EQ(s.OpenScanner("Noname frontend-tester", 2), 0);
  EXPECT_FALSE(std::filesystem::exists(LogFolder()));
}

TEST(ScannerLog, LoadPurgesThePreviousMonth) {
  std::filesystem::create_directories(LogFolder());
  SYSTEMTIME now;
  GetLocalTime(&now);
  // In January the previous month is December of the year before.
  int year = now.wMonth == 1 ? now.wYear - 1 : now.wYear;
  int month = now.wMonth == 1 ? 12 : now.wMonth - 1;
  // Day 31 is used even if that month is shorter: these are only file names, and all three must
  // go.
  for (int day : {1, 15, 31}) std::ofstream(LogFile(year, month, day)) << "old";
  // The first of this month lies right at the boundary and must survive.
  std::ofstream(LogFile(now.wYear, now.wMonth, 1)) << "this month";
  ScannerSession s;
  // No export is called after this, so the purge has to happen while the library loads.
  ASSERT_TRUE(s.Load());
  for (int day : {1, 15, 31}) EXPECT_FALSE(std::filesystem::exists(LogFile(year, month, day))) << day;
  EXPECT_TRUE(std::filesystem::exists(LogFile(now.wYear, now.wMonth, 1)));
}

TEST(ScannerLog, JanuaryPurgesDecemberOfTheYearBefore) {
  std::filesystem::create_directories(LogFolder());
  std::ofstream(LogFile(2026, 12, 31)) << "old";
  std::ofstream(LogFile(2027, 1, 2)) << "new";
  // A fixed date makes the turn of the year testable on any day. It is set before the purge, which
  // must take 2027-01 back to 2026-12.
  velmora::ScannerLog().SetClock([] {
    SYSTEMTIME t{};
    t.wYear = 2027;
    t.wMonth = 1;
    t.wDay = 20;
    return t;
  });
  velmora::ScannerLog().PurgePreviousMonth();
  EXPECT_FALSE(std::filesystem::exists(LogFile(2026, 12, 31)));
  EXPECT_TRUE(std::filesystem::exists(LogFile(2027, 1, 2)));
}
