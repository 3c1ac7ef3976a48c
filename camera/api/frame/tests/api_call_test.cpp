// The export frame: what each outcome logs, records and answers.
#include "api/frame/api_call.h"
#include "api/frame/error_codes.h"
#include "api/frame/last_error.h"
#include "api/frame/library_log.h"

#include <ck_test/test_env.h>
#include <w32/text.h>

#include <gtest/gtest.h>

#include "day_log.h"

#include <cstdlib>
#include <string>

namespace {

using mvcam_test::kLogDay;

// Gives each test a new TMP folder and a clock fixed on one day, so that the log file can be found
// by date. TMP has to be set before the log starts, because the folder is chosen then.
class ApiCallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TMP", ck_test::MakeTempDir("tmp").c_str(), 1);
    mvcam::LibraryLog().SetClock([] { return kLogDay; });
    mvcam::StartLibraryLog();
    // The last error is shared by the whole process, so a code left by an earlier test is
    // overwritten here.
    mvcam::SetErrorMsg(0, L"");
  }
  void TearDown() override { mvcam::StopLibraryLog(); }

  // Stops the logger to flush it, so call it after the last step a test wants to see.
  std::wstring Written() { return mvcam_test::WrittenOnLogDay(); }
};

TEST_F(ApiCallTest, SuccessLogsStartAndSuccessAndLeavesTheLastError) {
  // A nonzero code is planted first; otherwise an untouched last error would look the same as one
  // reset to 0.
  mvcam::SetErrorMsg(-1, L"earlier");
  mvcam::ApiCall call("M_SetColorMode", L"准备对设备 %d 设置颜色模式 %d", 1, 2);
  EXPECT_EQ(call.Finish(0, L"设置颜色模式成功", L"设置颜色模式失败"), 1);
  EXPECT_EQ(mvcam::LastErrorCode(), -1);
  std::wstring log = Written();
  size_t start = log.find(L"M_SetColorMode：准备对设备 1 设置颜色模式 2");
  size_t done = log.find(L"M_SetColorMode：设置颜色模式成功");
  EXPECT_NE(start, std::wstring::npos);
  EXPECT_NE(done, std::wstring::npos);
  EXPECT_LT(start, done);
  EXPECT_EQ(log.find(L"失败"), std::wstring::npos);
}

TEST_F(ApiCallTest, FailureLogsRecordsAndAnswersZero) {
  struct Case {
    int code;
    std::wstring text;
  } cases[] = {{-1, L"设置分辨率失败(Error-1)"}, {300, L"设置分辨率失败(Error300)"}, {100, L"设置分辨率失败(Error100)"}};
  // Codes of either sign count as failures, and each pass replaces the error recorded by the one
  // before.
  for (const Case& c : cases) {
    mvcam::ApiCall call("M_SetResolution", L"start");
    EXPECT_EQ(call.Finish(c.code, L"设置分辨率成功", L"设置分辨率失败"), 0);
    EXPECT_EQ(mvcam::LastErrorCode(), c.code);
    EXPECT_EQ(mvcam::LastErrorText(), c.text);
  }
  std::wstring log = Written();
  // One failure leaves two lines: the export's own without the code, and that of SetErrorMsg with
  // it. The trailing " (" starts the origin, which proves that the text ends there.
  EXPECT_NE(log.find(L"M_SetResolution：设置分辨率失败 ("), std::wstring::npos);
  EXPECT_NE(log.find(L"SetErrorMsg：设置分辨率失败(Error300) ("), std::wstring::npos);
}

TEST_F(ApiCallTest, SharedRefusals) {
  mvcam::ApiCall call("M_StartDevice", L"准备启动设备 %d", 0);
  EXPECT_EQ(call.NoSession(), 0);
  EXPECT_EQ(mvcam::LastErrorText(), L"设备未初始化(Error-3)");
  EXPECT_EQ(call.BadArgument(), 0);
  EXPECT_EQ(mvcam::LastErrorText(), L"传入的参数非法(Error-4)");
  EXPECT_EQ(mvcam::LastErrorCode(), mvcam::err::kBadArgument);
  std::wstring log = Written();
  EXPECT_NE(log.find(L"M_StartDevice：设备未初始化 ("), std::wstring::npos);
  EXPECT_NE(log.find(L"M_StartDevice：传入的参数非法 ("), std::wstring::npos);
}

TEST_F(ApiCallTest, WideStringArgumentsFormatWithLs) {
  // The path mixes backslashes and Chinese characters, so it also checks the trip through the code
  // page and back.
  mvcam::ApiCall call("M_CaptureImage", L"准备对设备 %d 获取图像到 %ls", 0, L"C:\\图片\\a.jpg");
  std::wstring log = Written();
  EXPECT_NE(log.find(L"M_CaptureImage：准备对设备 0 获取图像到 C:\\图片\\a.jpg ("), std::wstring::npos) << log;
}

}  // namespace
