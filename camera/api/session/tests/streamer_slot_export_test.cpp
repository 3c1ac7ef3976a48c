// A network streamer in the document slot, through the built library: with
// no USB camera, the scripted streamer library beside the camera library is
// found by the scan, started at its address, previewed in a window of the
// library's own or inside the caller's window, captured to a file, stopped
// and released.
#include <ck_test/test_env.h>
#include <w32/sync.h>
#include <w32/testing/ui.h>
#include <w32/user.h>

#include <ck_test/popup_window.h>
#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cstdlib>
#include <string>

#include "../../preview/tests/camera_library.h"
#include "../../preview/tests/preview_display.h"

namespace {

using mvcam_test::FrameOfSize;
using mvcam_test::NewestFrame;

// A streamer at 192.168.1.20 sending 320x240 pictures, upper half bluish,
// lower half reddish, every 10 ms.
const char kStreamer[] =
    "device=192.168.1.20\n"
    "streamer=192.168.1.20\n"
    "ability=320x240 160x120\n"
    "frame_interval_ms=10\n";

// The streamer's picture: bluish above, reddish below.
void ExpectStreamerPicture(const cv::Mat& picture) {
  ASSERT_EQ(picture.type(), CV_8UC3);
  cv::Vec3b top = picture.at<cv::Vec3b>(picture.rows / 4, picture.cols / 2);
  cv::Vec3b bottom = picture.at<cv::Vec3b>(picture.rows * 3 / 4, picture.cols / 2);
  EXPECT_GT(top[0], 150);
  EXPECT_LT(top[2], 70);
  EXPECT_LT(bottom[0], 70);
  EXPECT_GT(bottom[2], 150);
}

class StreamerSlotExports : public mvcam_test::CameraLibraryTest {
 protected:
  void SetUp() override {
    CameraLibraryTest::SetUp();  // no USB camera at all
    if (HasFatalFailure()) return;
    ScriptStreamer(kStreamer);
    capture = lib_.Get<int (*)(int, const wchar_t*)>("M_CaptureImage");
    ASSERT_TRUE(init_ && release_ && start_ && stop_ && capture && lastError_);
    caller_ = ck_test::MakePopupWindow(L"StreamerSlotCaller", DefWindowProcW, 400, 300);
    ASSERT_NE(caller_, nullptr);
  }
  void TearDown() override {
    CameraLibraryTest::TearDown();
    DestroyWindow(caller_);
    w32::testing::PumpPending();
    unsetenv("PQN_WMP_SCRIPT");
  }

  // Captures device 0 into a JPEG under the test's folder and reads it.
  cv::Mat Captured(const std::string& name) {
    std::string host = tmp_ + "/out/" + name;
    std::wstring path(host.begin(), host.end());
    EXPECT_EQ(capture(0, path.c_str()), 1) << LastCode();
    return cv::imread(host, cv::IMREAD_COLOR);
  }

  HWND caller_ = nullptr;
  int (*capture)(int, const wchar_t*) = nullptr;
};

TEST_F(StreamerSlotExports, PreviewInAWindowOfTheLibrarysOwnThenCapture) {
  ASSERT_EQ(init_(), 1);
  ASSERT_EQ(start_(0, nullptr), 1) << LastCode();
  HWND own = FindWindowW(L"ShowVideoWindow", nullptr);
  ASSERT_NE(own, nullptr);
  EXPECT_FALSE(IsWindowVisible(own));
  ASSERT_TRUE(FrameOfSize(own, 320, 240));
  ExpectStreamerPicture(NewestFrame(own));

  cv::Mat file = Captured("own.jpg");
  ASSERT_EQ(file.cols, 320);
  ASSERT_EQ(file.rows, 240);
  ExpectStreamerPicture(file);

  ASSERT_EQ(stop_(0), 1);
  EXPECT_TRUE(w32::testing::PumpUntil([&] { return !IsWindow(own); }, 3000));
  // A capture of the stopped slot finds no holder.
  std::wstring path = std::wstring(tmp_.begin(), tmp_.end()) + L"/out/stopped.jpg";
  EXPECT_EQ(capture(0, path.c_str()), 0);
  EXPECT_EQ(LastCode(), -2);
  EXPECT_EQ(release_(), 1);
}

TEST_F(StreamerSlotExports, PreviewInsideTheCallersWindowThenCapture) {
  ASSERT_EQ(init_(), 1);
  ASSERT_EQ(start_(0, caller_), 1) << LastCode();
  HWND canvas = GetWindow(caller_, GW_CHILD);
  ASSERT_NE(canvas, nullptr);
  EXPECT_TRUE(IsWindowVisible(canvas));
  ASSERT_TRUE(FrameOfSize(canvas, 320, 240));
  ExpectStreamerPicture(NewestFrame(canvas));
  ExpectStreamerPicture(Captured("canvas.jpg"));

  // Started again in the same window: nothing to do; stopped, started
  // again on a new connection.
  EXPECT_EQ(start_(0, caller_), 1);
  ASSERT_EQ(stop_(0), 1);
  EXPECT_EQ(GetWindow(caller_, GW_CHILD), nullptr);
  ASSERT_EQ(start_(0, caller_), 1) << LastCode();
  ASSERT_TRUE(FrameOfSize(GetWindow(caller_, GW_CHILD), 320, 240));
  // The release stops the streamer with the slot still running.
  EXPECT_EQ(release_(), 1);
  EXPECT_EQ(GetWindow(caller_, GW_CHILD), nullptr);
}

TEST_F(StreamerSlotExports, AStreamerThatRefusesTheConnectionDoesNotStart) {
  ScriptStreamer(std::string(kStreamer) + "connect_error=7\n");
  ASSERT_EQ(init_(), 1);
  EXPECT_EQ(start_(0, caller_), 0);
  EXPECT_EQ(LastCode(), 201);
  EXPECT_EQ(stop_(0), 1);
}

TEST_F(StreamerSlotExports, ALostConnectionEndsTheFramesButNotTheSlot) {
  ScriptStreamer(std::string(kStreamer) + "poll=frame*3 lost\n");
  ASSERT_EQ(init_(), 1);
  ASSERT_EQ(start_(0, caller_), 1) << LastCode();
  HWND canvas = GetWindow(caller_, GW_CHILD);
  ASSERT_TRUE(FrameOfSize(canvas, 320, 240));
  // The last frame stays on show and can still be captured.
  ExpectStreamerPicture(Captured("last.jpg"));
  EXPECT_EQ(stop_(0), 1);
  EXPECT_EQ(GetWindow(caller_, GW_CHILD), nullptr);
}

}  // namespace
