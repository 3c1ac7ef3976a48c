/*
 * Tests the daily log through the files it writes. The fixture gives each test a fresh folder and
 * a clock it can set, so file names and time stamps are known in advance. Tests push lines, then
 * stop or destroy the log before reading, because only then has the writer thread put everything
 * on disk. They cover order, layout, level filter, change of day, restart, several pushing threads
 * and a folder that cannot be made.
 */
#include "log_test_util.h"

#include <ck_test/test_env.h>
#include <w32/log.h>
#include <w32/path.h>
#include <w32/sync.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

using logtest::Day;
using logtest::Lines;
using logtest::ReadFile;

class DailyLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ck_test::MakeTempDir("dlog");
    log_.SetFolder(dir_ + "/logs");
    log_.SetFilePrefix("cam");
    // The clock runs on the pushing threads and on the writer thread, so now_ needs a lock of its
    // own.
    log_.SetClock([this] {
      std::lock_guard<std::mutex> lock(clockMutex_);
      return now_;
    });
  }
  void SetNow(const SYSTEMTIME& t) {
    std::lock_guard<std::mutex> lock(clockMutex_);
    now_ = t;
  }

  std::string dir_;
  std::mutex clockMutex_;
  SYSTEMTIME now_ = Day(2024, 3, 15);
  // Declared last and so destroyed first: its writer is joined while the mutex and time used by
  // the clock still exist.
  w32::DailyLog log_;
};

TEST_F(DailyLogTest, LinesArriveInPushOrderAndStopWaitsForThem) {
  EXPECT_FALSE(log_.Accepts(w32::DailyLog::kFatal));  // not started
  EXPECT_FALSE(log_.Push(w32::DailyLog::kInfo, "before start"));
  ASSERT_TRUE(log_.Start());
  EXPECT_FALSE(log_.Start());  // already running
  EXPECT_TRUE(log_.IsRunning());
  // 2000 lines stay far below the queue limit, so each push must succeed however slow the writer
  // is.
  for (int i = 0; i < 2000; ++i) ASSERT_TRUE(log_.Push(w32::DailyLog::kDebug, "line " + std::to_string(i)));
  EXPECT_TRUE(log_.Stop());
  EXPECT_FALSE(log_.IsRunning());

  auto lines = Lines(ReadFile(dir_ + "/logs/cam_20240315.log"));
  ASSERT_EQ(lines.size(), 2000u);
  for (int i = 0; i < 2000; ++i) {
    std::string tail = " line " + std::to_string(i);
    EXPECT_EQ(lines[i].substr(lines[i].size() - tail.size()), tail) << i;
  }
  EXPECT_FALSE(log_.Stop());  // was not running
  EXPECT_FALSE(log_.Push(w32::DailyLog::kFatal, "after stop"));
}

TEST_F(DailyLogTest, LineLayout) {
  SYSTEMTIME t = Day(2024, 3, 15, 9, 5, 7);
  t.wMilliseconds = 25;
  SetNow(t);
  log_.SetLevel(w32::DailyLog::kDebug);
  ASSERT_TRUE(log_.Start());
  log_.Push(w32::DailyLog::kDebug, "M_InitDevice\xef\xbc\x9a" "start", ".\\MVCameraInterface.cpp", 36);
  // A null file name becomes an empty one, so the second line must end without a location.
  log_.PushFormat(w32::DailyLog::kError, nullptr, 0, "code %d", -3);
  log_.Stop();
  auto lines = Lines(ReadFile(log_.FilePathFor(t)));
  ASSERT_EQ(lines.size(), 2u);
  // The test thread's id is expected, since Push records its caller and not the writer.
  std::string tid = std::to_string(GetCurrentThreadId());
  EXPECT_EQ(lines[0], "2024-03-15 09:05:07.025 DEBUG [" + tid +
                          "] M_InitDevice\xef\xbc\x9astart (.\\MVCameraInterface.cpp:36)");
  EXPECT_EQ(lines[1], "2024-03-15 09:05:07.025 ERROR [" + tid + "] code -3");
}

TEST_F(DailyLogTest, LevelFiltersLinesBelowIt) {
  log_.SetLevel(w32::DailyLog::kInfo);
  ASSERT_TRUE(log_.Start());
  EXPECT_FALSE(log_.Accepts(w32::DailyLog::kDebug));
  EXPECT_TRUE(log_.Accepts(w32::DailyLog::kInfo));
  EXPECT_FALSE(log_.Push(w32::DailyLog::kTrace, "trace"));
  EXPECT_FALSE(log_.Push(w32::DailyLog::kDebug, "debug"));
  EXPECT_TRUE(log_.Push(w32::DailyLog::kInfo, "info"));
  EXPECT_TRUE(log_.Push(w32::DailyLog::kFatal, "fatal"));
  // The level is read at each push, so no restart is needed.
  log_.SetLevel(w32::DailyLog::kTrace);  // takes effect at once
  EXPECT_TRUE(log_.Push(w32::DailyLog::kTrace, "trace2"));
  log_.Stop();
  auto lines = Lines(ReadFile(dir_ + "/logs/cam_20240315.log"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("INFO"), std::string::npos);
  EXPECT_NE(lines[1].find("FATAL"), std::string::npos);
  EXPECT_NE(lines[2].find("trace2"), std::string::npos);
}

TEST_F(DailyLogTest, ANewLocalDayStartsANewFile) {
  ASSERT_TRUE(log_.Start());
  SetNow(Day(2024, 3, 15, 23, 59, 59));
  log_.Push(w32::DailyLog::kInfo, "late");
  // The writer may handle both lines after this change. They still land in different files because
  // each was stamped when pushed.
  SetNow(Day(2024, 3, 16, 0, 0, 0));
  log_.Push(w32::DailyLog::kInfo, "early");
  log_.Stop();
  EXPECT_EQ(Lines(ReadFile(dir_ + "/logs/cam_20240315.log")).size(), 1u);
  auto next = Lines(ReadFile(dir_ + "/logs/cam_20240316.log"));
  ASSERT_EQ(next.size(), 1u);
  EXPECT_NE(next[0].find("early"), std::string::npos);
}

TEST_F(DailyLogTest, RestartAppendsAndManyThreadsKeepTheirOwnOrder) {
  ASSERT_TRUE(log_.Start());
  // This line must survive the restart on the same day, which shows that the file is appended to.
  log_.Push(w32::DailyLog::kInfo, "first run");
  ASSERT_TRUE(log_.Stop());
  ASSERT_TRUE(log_.Start());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([this, t] {
      for (int i = 0; i < 500; ++i)
        log_.Push(w32::DailyLog::kInfo, "t" + std::to_string(t) + " " + std::to_string(i));
    });
  for (auto& th : threads) th.join();
  ASSERT_TRUE(log_.Stop());
  auto lines = Lines(ReadFile(dir_ + "/logs/cam_20240315.log"));
  ASSERT_EQ(lines.size(), 1u + 4 * 500);
  EXPECT_NE(lines[0].find("first run"), std::string::npos);
  // Lines of different threads may interleave freely, so each thread has its own counter for the
  // number expected next.
  int next[4] = {0, 0, 0, 0};
  for (size_t k = 1; k < lines.size(); ++k) {
    // In "... t2 17" the match is the blank before "t2": the thread digit is at pos + 2 and the
    // number starts at pos + 4. This works because there are fewer than ten threads.
    auto pos = lines[k].rfind(" t");
    int t = lines[k][pos + 2] - '0';
    int i = std::stoi(lines[k].substr(pos + 4));
    EXPECT_EQ(i, next[t]++) << lines[k];
  }
}

TEST(DailyLog, WindowsFolderIsTranslatedAndCreated) {
  w32::DailyLog log;
  // The trailing backslash is deliberate: the path expected below has a single separator before
  // the file name.
  log.SetFolder(L"C:\\logs\\MVCameraInerface\\");
  log.SetFilePrefix("MVCameraInterface");
  log.SetClock([] { return Day(2024, 1, 2); });
  ASSERT_TRUE(log.Start());
  log.Push(w32::DailyLog::kDebug, "hello");
  log.Stop();
  std::string path =
      w32::ToHostPath("C:\\logs\\MVCameraInerface") + "/MVCameraInterface_20240102.log";
  EXPECT_EQ(log.FilePathFor(Day(2024, 1, 2)), path);
  EXPECT_EQ(Lines(ReadFile(path)).size(), 1u);
}

TEST(DailyLog, AFolderThatCannotBeMadeLosesLinesButStillStartsAndStops) {
  std::string dir = ck_test::MakeTempDir("dlogbad");
  std::string blocker = dir + "/file";
  FILE* f = fopen(blocker.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  w32::DailyLog log;
  // A folder cannot be made below a plain file, whatever rights the test runs with.
  log.SetFolder(blocker + "/sub");
  ASSERT_TRUE(log.Start());
  // True only means the line was queued; the failure to open the file comes later, on the writer
  // thread.
  EXPECT_TRUE(log.Push(w32::DailyLog::kInfo, "lost"));
  EXPECT_TRUE(log.Stop());
}

TEST(DailyLog, DestructionDrainsARunningLog) {
  std::string dir = ck_test::MakeTempDir("dlogdtor");
  SYSTEMTIME day = Day(2023, 12, 31);
  std::string path;
  {
    w32::DailyLog log;
    log.SetFolder(dir);
    log.SetClock([day] { return day; });
    log.Start();
    for (int i = 0; i < 100; ++i) log.Push(w32::DailyLog::kInfo, "x");
    // Fetched inside the block, as the log is gone when the file is read. Nothing calls Stop here,
    // so the destructor has to write the 100 lines.
    path = log.FilePathFor(day);
  }
  EXPECT_EQ(Lines(ReadFile(path)).size(), 100u);
}

}  // namespace
