// The slot exports of the built library with real holders behind them:
// M_StartDevice shows the virtual camera's frames in a preview window of
// the library's own or inside the caller's window, M_SetVideoAngle turns
// them, M_StopDevice and M_ReleaseDevice take the preview away.
#include <ck_test/test_env.h>
#include <w32/sync.h>
#include <w32/testing/ui.h>
#include <w32/user.h>

#include <ck_test/popup_window.h>
#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../../../api/preview/tests/camera_library.h"
#include "../../../api/preview/tests/preview_display.h"

namespace {

using mvcam_test::FrameOfSize;
using mvcam_test::kDisplayGetObject;
using mvcam_test::kDisplayReadFrames;
using mvcam_test::NewestFrame;

// A document camera of model type 4 and a portrait camera of model type 2,
// both small and fast.
const char kCameras[] = R"(
[camera]
vid = 3C4D
pid = A640
formats = YUY2 320x240, MJPG 320x240
fps = 60
procamp.sharpness = 0 6 1 4
[camera]
vid = 1E4E
pid = 01F4
formats = YUY2 160x120
fps = 60
procamp.sharpness = 0 10 1 3
pattern = moving
)";

class SlotPreviewExports : public mvcam_test::CameraLibraryTest {
 protected:
  void SetUp() override {
    CameraLibraryTest::SetUp();
    if (HasFatalFailure()) return;
    VirtualCameras(kCameras);
    setResolution = lib_.Get<int (*)(int, int, int)>("M_SetResolution");
    setAngle = lib_.Get<int (*)(int, int)>("M_SetVideoAngle");
    ASSERT_TRUE(init_ && release_ && start_ && stop_ && setResolution && setAngle);
    caller_ = ck_test::MakePopupWindow(L"SlotPreviewCaller", DefWindowProcW, 480, 360);
    ASSERT_NE(caller_, nullptr);
    ASSERT_EQ(init_(), 1);
    ASSERT_EQ(setResolution(0, 320, 240), 1);
  }
  void TearDown() override {
    CameraLibraryTest::TearDown();
    DestroyWindow(caller_);
    w32::testing::PumpPending();
  }

  HWND caller_ = nullptr;
  int (*setResolution)(int, int, int) = nullptr;
  int (*setAngle)(int, int) = nullptr;
};

TEST_F(SlotPreviewExports, WithoutAWindowThePreviewRunsHiddenOnItsOwnThread) {
  ASSERT_EQ(start_(0, nullptr), 1);
  HWND own = FindWindowW(L"ShowVideoWindow", nullptr);
  ASSERT_NE(own, nullptr);
  EXPECT_FALSE(IsWindowVisible(own));
  EXPECT_NE(GetWindowThreadProcessId(own, nullptr), GetCurrentThreadId());
  EXPECT_TRUE(FrameOfSize(own, 320, 240));
  ASSERT_EQ(setAngle(0, 90), 1);
  EXPECT_TRUE(FrameOfSize(own, 240, 320));
  ASSERT_EQ(stop_(0), 1);
  EXPECT_TRUE(w32::testing::PumpUntil([&] { return !IsWindow(own); }, 3000));
  // Started again, then left to the release.
  ASSERT_EQ(start_(0, nullptr), 1);
  own = FindWindowW(L"ShowVideoWindow", nullptr);
  EXPECT_TRUE(FrameOfSize(own, 240, 320));  // the slot kept its angle
  ASSERT_EQ(release_(), 1);
  EXPECT_TRUE(w32::testing::PumpUntil([&] { return !FindWindowW(L"ShowVideoWindow", nullptr); }, 3000));
}

TEST_F(SlotPreviewExports, WithAWindowThePreviewIsACanvasInsideIt) {
  ASSERT_EQ(start_(0, caller_), 1);
  HWND canvas = GetWindow(caller_, GW_CHILD);
  ASSERT_NE(canvas, nullptr);
  EXPECT_TRUE(IsWindowVisible(canvas));
  EXPECT_EQ(GetWindowThreadProcessId(canvas, nullptr), GetCurrentThreadId());
  RECT r{};
  GetClientRect(caller_, &r);
  RECT c{};
  GetWindowRect(canvas, &c);
  EXPECT_EQ(c.right - c.left, r.right);
  EXPECT_EQ(c.bottom - c.top, r.bottom);
  EXPECT_TRUE(FrameOfSize(canvas, 320, 240));
  // The canvas shows it: the camera's white bar at the picture's left.
  EXPECT_TRUE(w32::testing::PumpUntil(
      [&] { return w32::testing::WindowPixel(canvas, (c.right - c.left) / 2 - 150, 60) == RGB(255, 255, 255); },
      3000));
  ASSERT_EQ(stop_(0), 1);
  EXPECT_FALSE(IsWindow(canvas));
  ASSERT_EQ(start_(0, caller_), 1);
  EXPECT_TRUE(FrameOfSize(GetWindow(caller_, GW_CHILD), 320, 240));
  ASSERT_EQ(release_(), 1);
  EXPECT_EQ(GetWindow(caller_, GW_CHILD), nullptr);
}

TEST_F(SlotPreviewExports, DeviceThreeShowsThePortraitCameraInTheSubImageBox) {
  ASSERT_EQ(start_(3, caller_), 1);
  HWND canvas = GetWindow(caller_, GW_CHILD);
  ASSERT_NE(canvas, nullptr);
  EXPECT_TRUE(FrameOfSize(canvas, 320, 240));
  RECT box{};
  ASSERT_EQ(SendMessageW(canvas, kDisplayGetObject, 1, reinterpret_cast<LPARAM>(&box)), 0);
  EXPECT_EQ(box.right, 640);
  EXPECT_EQ(box.bottom, 480);
  cv::Mat sub;
  EXPECT_TRUE(w32::testing::PumpUntil(
      [&] {
        SendMessageW(canvas, kDisplayReadFrames, 3, reinterpret_cast<LPARAM>(&sub));
        return sub.cols == 160;
      },
      5000));
  ASSERT_EQ(stop_(3), 1);
  EXPECT_EQ(GetWindow(caller_, GW_CHILD), nullptr);
}

// Window classes whose procedures live in the library must not outlive it
// or serve another copy of it: a second copy loaded from elsewhere keeps
// previewing after the first one is unloaded.
TEST(SlotPreviewReload, ASecondCopyPreviewsWithItsOwnCodeAfterTheFirstWent) {
  const std::string tmp = ck_test::MakeTempDir("reload");
  setenv("TMP", tmp.c_str(), 1);
  std::ofstream(tmp + "/cameras.ini") << kCameras;
  setenv("W32_VIRTUAL_CAMERAS", (tmp + "/cameras.ini").c_str(), 1);
  const std::string copy = tmp + "/copy/libMVCameraInterface.so";
  std::filesystem::create_directories(tmp + "/copy");
  std::filesystem::copy_file(ck_test::BinDir() + "/libMVCameraInterface.so", copy);
  HWND caller = ck_test::MakePopupWindow(L"SlotPreviewReloadCaller", DefWindowProcW, 320, 240);
  struct Copy {
    explicit Copy(const std::string& path) : lib(path) {}
    bool Start(HWND window) {
      return lib.ok() && lib.Get<int (*)()>("M_InitDevice")() == 1 &&
             lib.Get<int (*)(int, HWND)>("M_StartDevice")(0, window) == 1;
    }
    int Release() { return lib.Get<int (*)()>("M_ReleaseDevice")(); }
    ck_test::Library lib;
  };
  auto first = std::make_unique<Copy>(ck_test::BinDir() + "/libMVCameraInterface.so");
  ASSERT_TRUE(first->Start(caller));
  EXPECT_TRUE(w32::testing::PumpUntil([&] { return !NewestFrame(GetWindow(caller, GW_CHILD)).empty(); }, 5000));
  ASSERT_EQ(first->Release(), 1);
  auto second = std::make_unique<Copy>(copy);
  ASSERT_TRUE(second->Start(caller));
  first.reset();  // unloaded while the second copy's canvas lives
  HWND canvas = GetWindow(caller, GW_CHILD);
  EXPECT_TRUE(w32::testing::PumpUntil([&] { return !NewestFrame(canvas).empty(); }, 5000));
  EXPECT_EQ(second->Release(), 1);
  second.reset();
  DestroyWindow(caller);
  unsetenv("W32_VIRTUAL_CAMERAS");
}

}  // namespace
