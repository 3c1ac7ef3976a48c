// The streamer scan against the scripted streamer library.
#include "capture/discovery/streamer_scan.h"

#include <ck_test/script_journal.h>
#include <ck_test/test_env.h>
#include <w32/path.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

// Keeps the usual ten attempts but drops the pause, so a scan that finds nothing does not wait 300
// ms between tries.
constexpr mvcam::StreamerScanTiming kQuick{10, 0};

// The scan expects its folder to end in a backslash, which the conversion is not relied on to add.
std::wstring Folder(const std::string& hostFolder) { return w32::ToWindowsPath(hostFolder) + L"\\"; }

class StreamerScan : public ::testing::Test {
 protected:
  // A scan that finds nothing leaves the field as it was, so it has to start out empty for the
  // tests to compare it.
  void SetUp() override { std::wmemset(name_, L'\0', mvcam::kDeviceNameChars); }
  void Script(const std::string& text) { files_.WriteScript(text); }
  // Journal lines that start with `what`.
  int Count(const std::string& what) { return static_cast<int>(files_.JournalLinesStartingWith(what).size()); }
  int Scan() { return mvcam::ScanStreamerDeviceIn(Folder(ck_test::BinDir()), kQuick, name_); }

  ck_test::ScriptAndJournal files_{"PQN_WMP_SCRIPT", "PQN_WMP_JOURNAL", "scan"};
  wchar_t name_[mvcam::kDeviceNameChars];
};

TEST_F(StreamerScan, NothingAnsweringMeansTenAttemptsAndAnEmptyName) {
  EXPECT_EQ(Scan(), 0);
  EXPECT_STREQ(name_, L"");
  EXPECT_EQ(Count("PQN_WMP_ScanDevice_Init 1 "), 10);
  EXPECT_EQ(Count("PQN_WMP_Scan_GetDeviceInfo"), 10);
  EXPECT_EQ(Count("PQN_WMP_ScanDevice_UnInit"), 1);
}

// The ten failures use up all ten attempts, so the scripted device is never asked for. The closing
// UnInit still runs once.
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
  // One failed initialisation, one failed query and one empty answer use three attempts, and the
  // fourth finds 192.168.1.20. Each attempt initialises anew, and the second device is not
  // reached.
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
    // A refused address leaves the field untouched, so without this the 15 characters of the first
    // case would still stand there in the second.
    std::wmemset(name_, L'\0', mvcam::kDeviceNameChars);
    EXPECT_EQ(Scan(), 0) << c.address;
    EXPECT_STREQ(name_, c.name) << c.address;
  }
}

TEST_F(StreamerScan, MissingLibraryAndMissingEntryPoint) {
  EXPECT_EQ(mvcam::ScanStreamerDeviceIn(Folder(files_.dir()), kQuick, name_), 3);
  EXPECT_EQ(mvcam::ScanStreamerDeviceIn(Folder(ck_test::BinDir() + "/testlibs/pqn_wmp_without_uninit"), kQuick,
                                        name_),
            4);
  // An empty journal shows that no entry point was called: the missing one has to be noticed
  // before the scan starts.
  EXPECT_EQ(Count("PQN_WMP"), 0);
}

}  // namespace

namespace {

TEST(StreamerScanTiming, EnvironmentCanOnlyShortenThePause) {
  // The timing is shared by the whole process, so the defaults are put back first.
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
    // The variable is read at this call, not when the timing was set. A value counts only if it is
    // a number throughout and below 300: "5" gives 5, while "1000" and "12ms" leave 300.
    mvcam::StreamerScanTiming timing = mvcam::CurrentStreamerScanTiming();
    EXPECT_EQ(timing.attempts, 10) << (c.value ? c.value : "unset");
    EXPECT_EQ(timing.pauseMs, c.pause) << (c.value ? c.value : "unset");
  }
  unsetenv("MVCAM_STREAMER_SCAN_PAUSE_MS");
}

}  // namespace
