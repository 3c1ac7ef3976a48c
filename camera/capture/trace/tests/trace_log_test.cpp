// The trace file: off until opened, fresh when opened, one line per write.
#include "capture/trace/trace_log.h"

#include <ck_test/test_env.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// One test: the trace is process-wide state, so the steps run in order.
TEST(TraceLog, OffThenFreshThenOneLinePerWrite) {
  EXPECT_EQ(mvcam::WriteTraceLog("%s", "before"), 0);  // no path yet

  std::string folder = ck_test::MakeTempDir("trace");
  std::string path = folder + "/MVCam.log";
  std::ofstream(path) << "old run\n";
  std::wstring wide(path.begin(), path.end());
  mvcam::OpenTraceLog(wide.c_str());
  EXPECT_EQ(ReadAll(path), "");  // deleted on open

  EXPECT_EQ(mvcam::WriteTraceLog("%s:%s:%d:%s", "USBCamra", "CUSBCamra::Run", 12, "Run Ok"), 1);
  EXPECT_EQ(mvcam::WriteTraceLog("%s:%s:%d:%s: Code = %X", "USBCamra", "CUSBCamra::Run", 13,
                                 "Run Error", 0x80004005u),
            1);
  EXPECT_EQ(mvcam::WriteTraceLog(nullptr), 0);
  EXPECT_EQ(ReadAll(path),
            "USBCamra:CUSBCamra::Run:12:Run Ok\n"
            "USBCamra:CUSBCamra::Run:13:Run Error: Code = 80004005\n");

  std::string longText(5000, 'x');
  EXPECT_EQ(mvcam::WriteTraceLog("%s", longText.c_str()), 1);
  std::string all = ReadAll(path);
  EXPECT_EQ(all.size() - all.rfind('\n', all.size() - 2) - 2, 2999u);  // cut to the buffer

  // A Windows path names the same file.
  std::string other = folder + "/second.log";
  std::wstring windows = L"Z:" + std::wstring(other.begin(), other.end());
  for (wchar_t& c : windows)
    if (c == L'/') c = L'\\';
  mvcam::OpenTraceLog(windows.c_str());
  EXPECT_EQ(mvcam::WriteTraceLog("line"), 1);
  EXPECT_EQ(ReadAll(other), "line\n");

  // The camera's own opening: %TMP%\MVCam.log, once.
  setenv("TMP", folder.c_str(), 1);
  mvcam::OpenCaptureTraceOnce();
  EXPECT_EQ(mvcam::WriteTraceLog("camera"), 1);
  EXPECT_EQ(ReadAll(path), "camera\n");
  mvcam::OpenTraceLog(windows.c_str());
  mvcam::OpenCaptureTraceOnce();  // a later camera does not restart it
  EXPECT_EQ(mvcam::WriteTraceLog("kept"), 1);
  EXPECT_EQ(ReadAll(other), "kept\n");
}

}  // namespace
