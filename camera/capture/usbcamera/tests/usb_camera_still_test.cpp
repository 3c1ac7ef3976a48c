// Still frames: the trigger, the still format chosen, rotation, and the
// time-out.
#include "usb_camera_test_util.h"

namespace {

using usbtest::CameraFile;
using usbtest::QuickCamera;

// Checks still frames from trigger to image. This helper describes a camera with a small video
// format plus the still formats and faults a test adds. Each test sets the camera up with 1 as the
// fifth argument of SetupVideo, which asks for the still output, runs it, and then calls
// GrabStillFrame, which triggers and waits. The wait comes from QuickCamera: long where a still
// must arrive, short where it must not.
std::string Camera(const std::string& still, const std::string& faults = "") {
  return "[camera]\nvid = 3C4D\npid = A1F4\nformats = YUY2 32x24\nfps = 200\nstill = " + still +
         "\n" + faults;
}

// The largest format, 64x48 with 3072 pixels, stands between two smaller ones, so taking simply
// the first or the last would fail. Rotation applies to the next still without a new set-up, and
// 90 degrees swaps width and height.
TEST(UsbCameraStill, TriggerGivesOneFrameOfTheLargestStillFormat) {
  CameraFile file(Camera("YUY2 48x32, YUY2 64x48, YUY2 40x30"));
  QuickCamera camera(3000);
  EXPECT_TRUE(camera.DeviceHasStillPin(L"3C4D", L"A1F4", 0));
  ASSERT_EQ(camera.SetupVideo(L"3C4D", L"A1F4", nullptr, nullptr, 1, 0), S_OK);
  ASSERT_TRUE(camera.Run());
  cv::Mat still = camera.GrabStillFrame();
  ASSERT_FALSE(still.empty());
  EXPECT_EQ(still.cols, 64);
  EXPECT_EQ(still.rows, 48);
  EXPECT_EQ(still.type(), CV_8UC3);
  EXPECT_EQ(still.at<cv::Vec3b>(0, 0), cv::Vec3b(255, 255, 255));  // the white bar
  camera.SetStillRotation(90);
  cv::Mat turned = camera.GrabStillFrame();
  EXPECT_EQ(turned.cols, 48);
  EXPECT_EQ(turned.rows, 64);
}

TEST(UsbCameraStill, MjpgStillsAreDecoded) {
  CameraFile file(Camera("YUY2 48x32, MJPG 64x48, YUY2 64x48"));
  QuickCamera camera(3000);
  ASSERT_EQ(camera.SetupVideo(L"3C4D", L"A1F4", nullptr, nullptr, 1, 0), S_OK);
  ASSERT_TRUE(camera.Run());
  cv::Mat still = camera.GrabStillFrame();
  ASSERT_EQ(still.size(), cv::Size(64, 48));
  // The arguments are row 10, column 44, and the channels run blue, green, red, so red[2] is the
  // strong one.
  cv::Vec3b red = still.at<cv::Vec3b>(10, 44);  // the red bar, within JPEG's error
  EXPECT_LT(red[0], 40);
  EXPECT_GT(red[2], 215);
}

TEST(UsbCameraStill, NoStillPinNoStillOutput) {
  CameraFile file("[camera]\nvid = 3C4D\npid = A1F4\nformats = YUY2 32x24\n");
  QuickCamera camera;
  EXPECT_FALSE(camera.DeviceHasStillPin(L"3C4D", L"A1F4", 0));
  EXPECT_FALSE(camera.DeviceHasStillPin(L"3C4D", L"A1F4", 1));
  // Asking for stills from a camera without a still pin fails the whole set-up; the same object
  // then sets up without them.
  EXPECT_LT(camera.SetupVideo(L"3C4D", L"A1F4", nullptr, nullptr, 1, 0), 0);
  EXPECT_EQ(camera.GetState(), 0);
  EXPECT_TRUE(camera.GrabStillFrame().empty());  // nothing set up
  ASSERT_EQ(camera.SetupVideo(L"3C4D", L"A1F4", nullptr, nullptr, 0, 0), S_OK);
}

TEST(UsbCameraStill, UnansweredTriggerTimesOut) {
  CameraFile file(Camera("YUY2 64x48", "fault.still_never_answers = true\n"));
  QuickCamera camera(200);
  ASSERT_EQ(camera.SetupVideo(L"3C4D", L"A1F4", nullptr, nullptr, 1, 0), S_OK);
  ASSERT_TRUE(camera.Run());
  const DWORD start = GetTickCount();
  EXPECT_TRUE(camera.GrabStillFrame().empty());
  // The unsigned difference stays right even if the tick counter wraps during the wait.
  EXPECT_GE(GetTickCount() - start, 200u);
}

}  // namespace
