// The library log: where it lies, what a step line holds, when it is quiet.
#include "api/frame/last_error.h"
#include "api/frame/library_log.h"

#include <ck_test/test_env.h>
#include <w32/path.h>
#include <w32/text.h>

#include <gtest/gtest.h>

#include "day_log.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

using mvcam_test::kLogDay;

// Leaves starting the log to the tests, because some of them change TMP first or look at a logger
// that is not running.
class LibraryLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_ = ck_test::MakeTempDir("tmp");
    setenv("TMP", tmp_.c_str(), 1);
    mvcam::LibraryLog().SetClock([] { return kLogDay; });
  }
  void TearDown() override {
    mvcam::StopLibraryLog();
    // The logger outlives the fixture, so the fixed clock is taken out again once the log has
    // stopped.
    mvcam::LibraryLog().SetClock(nullptr);
  }

  std::wstring Written() { return mvcam_test::WrittenOnLogDay(); }

  std::string tmp_;
};

TEST_F(LibraryLogTest, FolderIsUnderTmpWithItsOwnSpelling) {
  EXPECT_EQ(mvcam::LibraryLogFolder(), w32::ToWindowsPath(tmp_) + L"\\MVCameraInerface");
  mvcam::StartLibraryLog();
  mvcam::LogApiStep("M_InitDevice", L"开始初始化");
  // Called for its side effect: stopping writes the queued line, and the file is there to be
  // found.
  Written();
  // In kLogDay the third number is the day of the week, so {2024, 3, 5, 15, ...} is 15 March and
  // gives 20240315.
  EXPECT_TRUE(fs::exists(tmp_ + "/MVCameraInerface/MVCameraInterface_20240315.log"));
}

TEST_F(LibraryLogTest, RefusedFolderFallsBackToTmpItself) {
  // A regular file stands where a directory would be needed, so nothing can be created beneath it.
  // The fallback is returned although that path does not exist either.
  std::string blocker = tmp_ + "/file";
  std::ofstream(blocker) << "x";
  std::string unmakeable = blocker + "/sub";
  setenv("TMP", unmakeable.c_str(), 1);
  EXPECT_EQ(mvcam::LibraryLogFolder(), w32::ToWindowsPath(unmakeable));
}

TEST_F(LibraryLogTest, StepLineHoldsNameColonTextAtDebugWithItsOrigin) {
  mvcam::StartLibraryLog();
  mvcam::LogApiStep("M_StartDevice", L"准备启动设备 0");
  mvcam::LogApiStepFormat("M_SetResolution", L"准备对设备 %d 设置分辨率 ( %d * %d )", 0, 640, 480);
  std::wstring log = Written();
  EXPECT_NE(log.find(L" DEBUG ["), std::wstring::npos) << log;
  // The closing newline in the pattern shows that the origin is the last thing on the line.
  EXPECT_NE(log.find(L"M_StartDevice：准备启动设备 0 (.\\MVCameraInterface.cpp:36)\n"), std::wstring::npos) << log;
  EXPECT_NE(log.find(L"M_SetResolution：准备对设备 0 设置分辨率 ( 640 * 480 )"), std::wstring::npos) << log;
}

TEST_F(LibraryLogTest, TextOf2048AnsiBytesOrMoreIsWrittenEmpty) {
  mvcam::StartLibraryLog();
  mvcam::LogApiStep("Short", std::wstring(1023, L'中').c_str());  // 2046 bytes
  // 2047 single-byte characters are the longest text that is kept; one byte more empties it.
  mvcam::LogApiStep("Edge", std::wstring(2047, L'a').c_str());
  mvcam::LogApiStep("Long", std::wstring(1024, L'中').c_str());  // 2048 bytes
  std::wstring log = Written();
  EXPECT_NE(log.find(L"Short：" + std::wstring(1023, L'中') + L" ("), std::wstring::npos);
  EXPECT_NE(log.find(L"Edge：" + std::wstring(2047, L'a') + L" ("), std::wstring::npos);
  // The colon is followed directly by the origin: the text is gone, but the line and its function
  // name remain.
  EXPECT_NE(log.find(L"Long： (.\\MVCameraInterface.cpp:36)"), std::wstring::npos);
}

TEST_F(LibraryLogTest, NothingIsWrittenWhileStopped) {
  // A step logged before the start is dropped, not queued, so starting the log later does not
  // bring it out.
  mvcam::LogApiStep("M_StartDevice", L"before");
  mvcam::StartLibraryLog();
  EXPECT_TRUE(mvcam::StopLibraryLog());
  EXPECT_FALSE(mvcam::StopLibraryLog());
  mvcam::LogApiStep("M_StartDevice", L"after");
  EXPECT_EQ(Written(), L"");
}

TEST_F(LibraryLogTest, LastErrorIsKeptAndLoggedEvenWhileTheLogIsStopped) {
  // The code and text are stored before the logging call, so they do not depend on a running
  // logger.
  mvcam::SetErrorMsg(-3, L"设备未初始化");
  EXPECT_EQ(mvcam::LastErrorText(), L"设备未初始化(Error-3)");
  EXPECT_EQ(mvcam::LastErrorCode(), -3);

  mvcam::StartLibraryLog();
  mvcam::SetErrorMsg(101, L"初始化设备失败");
  EXPECT_EQ(mvcam::LastErrorText(), L"初始化设备失败(Error101)");
  EXPECT_NE(Written().find(L"SetErrorMsg：初始化设备失败(Error101) ("), std::wstring::npos);
}

TEST_F(LibraryLogTest, LastErrorTextIsCutToItsCapacity) {
  // The full text would be 1000 characters plus the 8 of "(Error7)". It is cut to 511, which loses
  // the code suffix; the number itself survives in LastErrorCode.
  mvcam::SetErrorMsg(7, std::wstring(1000, L'x').c_str());
  EXPECT_EQ(mvcam::LastErrorText(), std::wstring(mvcam::kLastErrorCapacity - 1, L'x'));
  // The eight extra cells lie beyond the promised capacity, and their filler reveals a write past
  // it.
  wchar_t out[mvcam::kLastErrorCapacity + 8];
  std::wmemset(out, L'#', sizeof out / sizeof out[0]);
  mvcam::CopyLastErrorText(out);
  EXPECT_EQ(out[mvcam::kLastErrorCapacity - 1], L'\0');
  EXPECT_EQ(out[mvcam::kLastErrorCapacity], L'#');
}

}  // namespace
