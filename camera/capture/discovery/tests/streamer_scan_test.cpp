// The streamer scan against the scripted streamer library.
#include "capture/discovery/streamer_scan.h"

#include <ck_test/test_env.h>
#include <w32/path.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr mvcam::StreamerScanTiming kQuick{10, 0};

std::wstring Folder(const std::string& hostFolder) { return w32::ToWindowsPath(hostFolder) + L"\\"; }

class StreamerScan : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ck_test::MakeTempDir("scan");
    journal_ = dir_ + "/journal.txt";
    setenv("PQN_WMP_JOURNAL", journal_.c_str(), 1);
    unsetenv("PQN_WMP_SCRIPT");
    std::wmemset(name_, L'\0', mvcam::kDeviceNameChars);
  }
  void Script(const std::string& text) {
    std::string path = dir_ + "/script.txt";
    std::ofstream(path) << text;
    setenv("PQN_WMP_SCRIPT", path.c_str(), 1);
  }
  int Count(const std::string& what) {
    std::ifstream in(journal_);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) n += line.rfind(what, 0) == 0;
    return n;
  }
  int Scan() { return mvcam::ScanStreamerDeviceIn(Folder(ck_test::BinDir()), kQuick, name_); }

  std::string dir_, journal_;
  wchar_t name_[mvcam::kDeviceNameChars];
};

TEST_F(StreamerScan, NothingAnsweringMeansTenAttemptsAndAnEmptyName) {
  EXPECT_EQ(Scan(), 0);
  EXPECT_STREQ(name_, L"");
  EXPECT_EQ(Count("PQN_WMP_ScanDevice_Init 1 "), 10);
  EXPECT_EQ(Count("PQN_WMP_Scan_GetDeviceInfo"), 10);
  EXPECT_EQ(Count("PQN_WMP_ScanDevice_UnInit"), 1);
}

TEST_F(StreamerScan, FailedInitialisationsAskNothing) {
  Script("init_failures=10\ndevice=192.168.1.20\n");
  EXPECT_EQ(Scan(), 0);
  EXPECT_STREQ(name_, L"");
  EXPECT_EQ(Count("PQN_WMP_Scan_GetDeviceInfo"), 0);
  EXPECT_EQ(Count("PQN_WMP_ScanDevice_UnInit"), 1);
}

TEST_F(StreamerScan, FirstStreamerFoundEndsTheScan) {
  Script("init_failures=1\ninfo_failures=1\nempty_answers=1\ndevice=192.168.1.20\ndevice=10.0.0.1\n");
  EXPECT_EQ(Scan(), 0);
  EXPECT_STREQ(name_, L"192.168.1.20");
  EXPECT_EQ(Count("PQN_WMP_ScanDevice_Init"), 4);
  EXPECT_EQ(Count("PQN_WMP_ScanDevice_UnInit"), 1);
}

TEST_F(StreamerScan, AddressMustFitTheNameField) {
  const struct {
    const char* address;
    const wchar_t* name;
  } cases[] = {
      {"192.168.100.200", L"192.168.100.200"},  // 15 characters: fits
      {"192.168.100.2001", L""},                // 16: refused
      {"abcdefghijklmnopqrstuvwxyz", L""},      // fills all 20 bytes: refused
  };
  for (auto& c : cases) {
    Script(std::string("device=") + c.address + "\n");
    std::wmemset(name_, L'\0', mvcam::kDeviceNameChars);
    EXPECT_EQ(Scan(), 0) << c.address;
    EXPECT_STREQ(name_, c.name) << c.address;
  }
}

TEST_F(StreamerScan, MissingLibraryAndMissingEntryPoint) {
  EXPECT_EQ(mvcam::ScanStreamerDeviceIn(Folder(dir_), kQuick, name_), 3);
  EXPECT_EQ(mvcam::ScanStreamerDeviceIn(Folder(ck_test::BinDir() + "/testlibs/pqn_wmp_without_uninit"), kQuick,
                                        name_),
            4);
  EXPECT_EQ(Count("PQN_WMP"), 0);
}

}  // namespace

namespace {

TEST(StreamerScanTiming, EnvironmentCanOnlyShortenThePause) {
  mvcam::SetStreamerScanTiming({});
  const struct {
    const char* value;
    DWORD pause;
  } cases[] = {{nullptr, 300}, {"5", 5}, {"0", 0}, {"1000", 300}, {"abc", 300}, {"12ms", 300}, {"", 300}};
  for (auto& c : cases) {
    if (c.value)
      setenv("MVCAM_STREAMER_SCAN_PAUSE_MS", c.value, 1);
    else
      unsetenv("MVCAM_STREAMER_SCAN_PAUSE_MS");
    mvcam::StreamerScanTiming timing = mvcam::CurrentStreamerScanTiming();
    EXPECT_EQ(timing.attempts, 10) << (c.value ? c.value : "unset");
    EXPECT_EQ(timing.pauseMs, c.pause) << (c.value ? c.value : "unset");
  }
  unsetenv("MVCAM_STREAMER_SCAN_PAUSE_MS");
}

}  // namespace
