// Frames from a running camera into the display's slot: whole frames,
// dropped while the slot is busy, the first MJPG frames dropped.
#include "usb_camera_test_util.h"

#include <atomic>
#include <thread>

namespace {

using usbtest::CameraFile;
using usbtest::RunIntoSlot;
using usbtest::TakeFrame;
using usbtest::TakenFrame;

TEST(UsbCameraFrames, Yuy2FramesAreWholeAndBusySlotsDropThem) {
  CameraFile file("[camera]\nvid = 3C4D\npid = A1F4\nformats = YUY2 64x48\nfps = 500\n");
  CUSBCamra camera;
  mvcam::FrameSlot slot;
  ASSERT_NO_FATAL_FAILURE(RunIntoSlot(camera, slot));
  TakenFrame frame;
  ASSERT_TRUE(TakeFrame(slot, &frame));
  EXPECT_EQ(frame.subtype, MEDIASUBTYPE_YUY2);
  EXPECT_EQ(frame.bytes.size(), 64u * 48 * 2);
  EXPECT_EQ(frame.bytes[0], 235);  // the white bar
  // Left untaken, the slot keeps its one frame however many arrive.
  while (!mvcam::FrameSlotHasNewFrame(slot)) Sleep(1);
  const BYTE* held = slot.data.get();
  Sleep(20);
  EXPECT_TRUE(mvcam::FrameSlotHasNewFrame(slot));
  EXPECT_EQ(slot.data.get(), held);
  camera.Stop();
  camera.SetFrameSlot(nullptr);
}

TEST(UsbCameraFrames, FirstTwoMjpgFramesOfEachSetUpNeverArrive) {
  // The camera goes after 2 frames: both are dropped.
  CameraFile two("[camera]\nvid = 3C4D\npid = A1F4\nformats = MJPG 32x24\nfps = 500\n"
                 "fault.device_lost_after_frames = 2\n");
  {
    CUSBCamra camera;
    camera.SetPreferMjpg(1);
    mvcam::FrameSlot slot;
    ASSERT_NO_FATAL_FAILURE(RunIntoSlot(camera, slot));
    TakenFrame frame;
    EXPECT_FALSE(TakeFrame(slot, &frame, 200));
    camera.SetFrameSlot(nullptr);
  }
  // After 3 frames: exactly the third arrives, a whole JPEG.
  CameraFile three("[camera]\nvid = 3C4D\npid = A1F4\nformats = MJPG 32x24\nfps = 500\n"
                   "fault.device_lost_after_frames = 3\n");
  CUSBCamra camera;
  camera.SetPreferMjpg(1);
  mvcam::FrameSlot slot;
  ASSERT_NO_FATAL_FAILURE(RunIntoSlot(camera, slot));
  TakenFrame frame;
  ASSERT_TRUE(TakeFrame(slot, &frame));
  EXPECT_EQ(frame.subtype, MEDIASUBTYPE_MJPG);
  ASSERT_GE(frame.bytes.size(), 4u);
  EXPECT_EQ(frame.bytes[0], 0xFF);
  EXPECT_EQ(frame.bytes[1], 0xD8);
  EXPECT_EQ(frame.bytes[frame.bytes.size() - 2], 0xFF);  // ends at its end marker
  EXPECT_EQ(frame.bytes.back(), 0xD9);
  EXPECT_FALSE(TakeFrame(slot, &frame, 100));
  camera.SetFrameSlot(nullptr);
}

// The display's reader on its own thread while the camera streams; with
// ThreadSanitizer this shows the hand-off race-free.
TEST(UsbCameraFrames, ReaderThreadTakesWholeFramesWhileTheCameraRuns) {
  CameraFile file("[camera]\nvid = 3C4D\npid = A1F4\nformats = YUY2 32x24\nfps = 1000\n"
                  "pattern = moving\n");
  CUSBCamra camera;
  mvcam::FrameSlot slot;
  ASSERT_NO_FATAL_FAILURE(RunIntoSlot(camera, slot));
  std::atomic<int> taken{0}, wrong{0};
  std::thread reader([&] {
    TakenFrame frame;
    while (taken < 20 && TakeFrame(slot, &frame)) {
      if (frame.bytes.size() != 32u * 24 * 2 || frame.width != 32) ++wrong;
      ++taken;
    }
  });
  reader.join();
  camera.Stop();
  camera.SetFrameSlot(nullptr);
  EXPECT_EQ(taken, 20);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
