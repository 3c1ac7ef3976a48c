/*
 * Exercises w32::DatedLog through real files on disk. Each test builds a log with a prefix, a flag
 * that says whether it may create its folder, and usually a folder under a fresh temporary
 * directory. SetClock fixes the time, so both the file name and the time stamp are known
 * beforehand. The tests then write or purge and compare whole files or check which paths exist.
 */
#include "log_test_util.h"

#include <ck_test/path_exists.h>
#include <ck_test/test_env.h>
#include <w32/log.h>
#include <w32/path.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>
#include <vector>

namespace {

using logtest::Day;
using logtest::ReadFile;

void Touch(const std::string& p) {
  FILE* f = fopen(p.c_str(), "w");
  // A fatal assertion leaves just this helper, so fclose is not reached with a null stream; the
  // calling test itself goes on.
  ASSERT_NE(f, nullptr) << p;
  fclose(f);
}

TEST(DatedLog, LineFormatWithAFixedClock) {
  std::string folder = ck_test::MakeTempDir("datelog") + "/datelog";
  w32::DatedLog log("VelmoraScanner", true, folder);
  log.SetClock([] { return Day(2024, 3, 15, 9, 5, 7); });
  // The line number is padded with zeros to five digits, so 2160 becomes 02160, while 123456 below
  // keeps its six. A null source leaves an empty field.
  log.Write("ctrl", 2160, "enter %s", "VM_EndScan");
  log.Write(nullptr, 7, "%d%%", 50);
  log.Write("gbk", 123456, "\xD6\xD0\xCE\xC4");  // GBK bytes pass unchanged
  EXPECT_EQ(ReadFile(folder + "/VelmoraScanner_20240315.log"),
            "[09:05:07]  [Source:ctrl][line:02160]enter VM_EndScan\r\n"
            "[09:05:07]  [Source:][line:00007]50%\r\n"
            "[09:05:07]  [Source:gbk][line:123456]\xD6\xD0\xCE\xC4\r\n");
}

TEST(DatedLog, DefaultFolderIsDatelogOnDriveC) {
  w32::DatedLog creates("VelmoraUpdate", true);
  creates.SetClock([] { return Day(2024, 1, 2); });
  std::string expected = w32::ToHostPath("C:\\datelog\\VelmoraUpdate_20240102.log");
  EXPECT_EQ(creates.FilePathFor(Day(2024, 1, 2)), expected);
  creates.Write("update", 1, "x");
  EXPECT_TRUE(ck_test::PathExists(expected));
}

TEST(DatedLog, AWriterThatDoesNotCreateTheFolderLosesItsLines) {
  std::string folder = ck_test::MakeTempDir("datelog") + "/missing";
  auto clock = [] { return Day(2024, 6, 1); };
  w32::DatedLog camera("VelmoraCameraLib", false, folder);
  w32::DatedLog control("VelmoraScanner", true, folder);
  camera.SetClock(clock);
  control.SetClock(clock);
  // Nobody has made the folder yet and this log may not, so the line is dropped without being kept
  // for later. Once control.Write makes the folder, the next camera line is stored.
  camera.Write("camera", 1, "lost");
  EXPECT_FALSE(ck_test::PathExists(folder));
  control.Write("ctrl", 1, "made");
  camera.Write("camera", 2, "kept");
  EXPECT_EQ(ReadFile(folder + "/VelmoraCameraLib_20240601.log"),
            "[09:05:07]  [Source:camera][line:00002]kept\r\n");
  EXPECT_EQ(ReadFile(folder + "/VelmoraScanner_20240601.log"),
            "[09:05:07]  [Source:ctrl][line:00001]made\r\n");
}

TEST(DatedLog, ThreadsWritingOneFileNeverMixWithinALine) {
  std::string folder = ck_test::MakeTempDir("datelog");
  w32::DatedLog log("Shared", false, folder);
  log.SetClock([] { return Day(2024, 5, 6, 1, 2, 3); });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&log, t] {
      for (int i = 0; i < 200; ++i) log.Write("thread", t, "message %d from %d", i, t);
    });
  for (auto& th : threads) th.join();
  auto lines = logtest::Lines(ReadFile(folder + "/Shared_20240506.log"));
  // Four threads with 200 messages each give 800 lines. Lines splits at the newline, so an intact
  // line still ends in the carriage return.
  ASSERT_EQ(lines.size(), 800u);
  for (const auto& l : lines) {
    ASSERT_EQ(l.rfind("[01:02:03]  [Source:thread][line:0000", 0), 0u) << l;
    ASSERT_EQ(l.back(), '\r');
  }
}

TEST(DatedLog, PurgeDeletesOnlyThePreviousMonth) {
  struct Case {
    SYSTEMTIME today;
    std::vector<SYSTEMTIME> gone, kept;
  } cases[] = {
      {Day(2024, 3, 15),
       {Day(2024, 2, 1), Day(2024, 2, 29), Day(2024, 2, 31)},
       {Day(2024, 1, 31), Day(2024, 3, 1), Day(2024, 3, 15), Day(2023, 2, 10)}},
      {Day(2024, 1, 10), {Day(2023, 12, 1), Day(2023, 12, 31)}, {Day(2024, 1, 9), Day(2023, 11, 30)}},
  };
  for (auto& c : cases) {
    std::string folder = ck_test::MakeTempDir("purge");
    w32::DatedLog log("VelmoraScanner", false, folder);
    w32::DatedLog other("VelmoraUpdate", false, folder);
    log.SetClock([&c] { return c.today; });
    for (auto& d : c.gone) Touch(log.FilePathFor(d));
    for (auto& d : c.kept) Touch(log.FilePathFor(d));
    // Dated in the purged month but under another prefix.
    Touch(other.FilePathFor(c.gone.front()));
    log.PurgePreviousMonth();
    for (auto& d : c.gone) EXPECT_FALSE(ck_test::PathExists(log.FilePathFor(d))) << log.FilePathFor(d);
    for (auto& d : c.kept) EXPECT_TRUE(ck_test::PathExists(log.FilePathFor(d))) << log.FilePathFor(d);
    EXPECT_TRUE(ck_test::PathExists(other.FilePathFor(c.gone.front())));  // other prefixes stay
  }
}

}  // namespace
