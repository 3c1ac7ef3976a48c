// Image properties and camera controls through the camera, with its
// snapping rules, and the graph events it reports.
#include "usb_camera_test_util.h"

#include <w32/capture/property_pages.h>

namespace {

using usbtest::CameraFile;

// Drives image properties, camera controls, graph events and property pages through CUSBCamra on
// virtual cameras described in text. The property lines below give minimum, maximum, step and
// default, in that order, and the expected values follow from them. A property with no line here,
// such as gain or zoom, is unsupported. The event tests use descriptions of their own with faults
// timed by frame count, and poll for the result through WaitForEvent.
const char kCamera[] = R"(
[camera]
vid = 3C4D
pid = A1F4
formats = YUY2 16x8
fps = 500
procamp.brightness = -64 64 5 3
procamp.sharpness = 0 6 1 4
camera.focus = 0 255 5 68 auto
)";

// SetVideoProcAmp writes the applied value back through its argument, and a later read must return
// the same value with the manual flag.
TEST(UsbCameraProperties, ImagePropertiesSnapAndFallBackToTheDefault) {
  CameraFile file(kCamera);
  CUSBCamra camera;
  LONG value = 12, flags = 0;
  EXPECT_EQ(camera.SetVideoProcAmp(VideoProcAmp_Brightness, &value), E_POINTER);  // nothing bound
  ASSERT_EQ(camera.SetupVideo(L"3C4D", L"A1F4", nullptr, nullptr, 0, 0), S_OK);
  struct Case {
    LONG asked, applied;
  } cases[] = {
      {12, 11},   // -64 + 5 x 15
      {-64, -64},
      {64, 61},
      {65, 1},    // out of range: the default 3, then snapped down
      {-100, 1},
  };
  // Values snap down to a whole number of steps from the minimum, not from 0. For 64 that is (64 +
  // 64) / 5 = 25 whole steps, so -64 + 125 = 61, and the maximum itself cannot be reached. The
  // default goes the same way: 3 is 13 whole steps up, which gives 1.
  for (const Case& c : cases) {
    value = c.asked;
    ASSERT_EQ(camera.SetVideoProcAmp(VideoProcAmp_Brightness, &value), S_OK) << c.asked;
    EXPECT_EQ(value, c.applied) << c.asked;
    LONG now = 0;
    ASSERT_EQ(camera.GetVideoProcAmp(VideoProcAmp_Brightness, &now, &flags), S_OK);
    EXPECT_EQ(now, c.applied);
    EXPECT_EQ(flags, VideoProcAmp_Flags_Manual);
  }
  LONG min, max, step, def, caps;
  ASSERT_EQ(camera.GetVideoProcAmpRange(VideoProcAmp_Sharpness, &min, &max, &step, &def, &caps),
            S_OK);
  EXPECT_EQ(def, 4);
  EXPECT_EQ(camera.GetVideoProcAmpRange(VideoProcAmp_Gain, &min, &max, &step, &def, &caps),
            E_PROP_ID_UNSUPPORTED);
  value = 1;
  EXPECT_EQ(camera.SetVideoProcAmp(VideoProcAmp_Gain, &value), E_PROP_ID_UNSUPPORTED);
}

// Unlike an image property, a control asked for a value out of range does not take its default.
// 123 snaps down to 24 x 5 = 120; 999 then only switches the flag to automatic, and the value
// stays 120, not the default 68.
TEST(UsbCameraProperties, CameraControlOutsideTheRangeGoesAutomatic) {
  CameraFile file(kCamera);
  CUSBCamra camera;
  ASSERT_EQ(camera.SetupVideo(L"3C4D", L"A1F4", nullptr, nullptr, 0, 0), S_OK);
  LONG value = 0, flags = 0;
  ASSERT_EQ(camera.SetCameraControl(CameraControl_Focus, 123), S_OK);
  ASSERT_EQ(camera.GetCameraControl(CameraControl_Focus, &value, &flags), S_OK);
  EXPECT_EQ(value, 120);
  EXPECT_EQ(flags, CameraControl_Flags_Manual);
  ASSERT_EQ(camera.SetCameraControl(CameraControl_Focus, 999), S_OK);
  ASSERT_EQ(camera.GetCameraControl(CameraControl_Focus, &value, &flags), S_OK);
  EXPECT_EQ(value, 120);
  EXPECT_EQ(flags, CameraControl_Flags_Auto);
  EXPECT_EQ(camera.SetCameraControl(CameraControl_Zoom, 1), E_PROP_ID_UNSUPPORTED);
}

TEST(UsbCameraProperties, PropertiesOfACameraNotSetUpBindItByItsQueries) {
  CameraFile file(kCamera);
  CUSBCamra camera;
  // A format query adopts the camera; the properties then reach it.
  EXPECT_EQ(camera.GetDeviceFormatCount(L"3C4D", L"A1F4", 0), 1);
  LONG min, max, step, def, caps;
  ASSERT_EQ(camera.GetVideoProcAmpRange(VideoProcAmp_Sharpness, &min, &max, &step, &def, &caps),
            S_OK);
  EXPECT_EQ(max, 6);
}

// Polls about 3 seconds, 300 turns of 10 ms, and returns the event's code, or -1 if the wanted
// kind never came. Events of other kinds are taken off the queue and lost, so a test must wait for
// its events in the order they occur.
int WaitForEvent(CUSBCamra& camera, int wanted) {
  for (int i = 0; i < 300; ++i) {
    int kind = -1, code = -1;
    EXPECT_TRUE(camera.GetGraphEvent(&kind, &code));
    if (kind == wanted) return code;
    Sleep(10);
  }
  return -1;
}

// The loss and the return of a device arrive under the same code, EC_DEVICE_LOST, so only the kind
// tells them apart: 1 for this camera removed, 3 for the rest.
TEST(UsbCameraProperties, GraphEventsTellThisCameraFromAnother) {
  CameraFile file("[camera]\nvid = 3C4D\npid = A1F4\nformats = YUY2 16x8\nfps = 500\n"
                  "fault.device_lost_after_frames = 3\nfault.device_back_after_ms = 20\n");
  CUSBCamra camera;
  int kind = -1, code = -1;
  EXPECT_FALSE(camera.GetGraphEvent(&kind, &code));  // no graph yet
  ASSERT_EQ(camera.SetupVideo(L"3C4D", L"A1F4", nullptr, nullptr, 0, 0), S_OK);
  // With a graph but no event waiting the call still succeeds and gives kind 0.
  ASSERT_TRUE(camera.GetGraphEvent(&kind, &code));
  EXPECT_EQ(kind, 0);
  ASSERT_TRUE(camera.Run());
  EXPECT_EQ(WaitForEvent(camera, 1), EC_DEVICE_LOST);  // this camera, removed
  EXPECT_EQ(WaitForEvent(camera, 3), EC_DEVICE_LOST);  // and back: not a loss of this camera
}

TEST(UsbCameraProperties, AbortedStreamIsKindTwo) {
  CameraFile file("[camera]\nvid = 3C4D\npid = A1F4\nformats = YUY2 16x8\nfps = 500\n"
                  "fault.stream_error_after_frames = 2\n");
  CUSBCamra camera;
  ASSERT_EQ(camera.SetupVideo(L"3C4D", L"A1F4", nullptr, nullptr, 0, 0), S_OK);
  ASSERT_TRUE(camera.Run());
  EXPECT_EQ(WaitForEvent(camera, 2), EC_ERRORABORT);
}

TEST(UsbCameraProperties, PropertyPagesOpenModallyAndTheGraphRunsOn) {
  CameraFile file(kCamera);
  CUSBCamra camera;
  camera.ShowFormatPage(nullptr);  // nothing set up: nothing shown
  camera.ShowDevicePage(nullptr);
  // The journal is shared by the whole process, so it is emptied before the exact count of two
  // below.
  w32::ClearPropertyFrameJournal();
  ASSERT_EQ(camera.SetupVideo(L"3C4D", L"A1F4", nullptr, nullptr, 0, 0), S_OK);
  ASSERT_TRUE(camera.Run());
  // This is no real window; the value only has to come back unchanged as the owner in the journal.
  HWND parent = reinterpret_cast<HWND>(0x40);
  camera.ShowFormatPage(parent);
  camera.ShowDevicePage(parent);
  auto journal = w32::PropertyFrameJournal();
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0].owner, parent);
  EXPECT_EQ(journal[0].x, 30u);
  EXPECT_EQ(journal[0].y, 30u);
  EXPECT_EQ(journal[0].caption, L"");
  ASSERT_EQ(journal[0].pages.size(), 1u);
  EXPECT_EQ(journal[0].pages[0], CLSID_VideoStreamConfigPropertyPage);
  EXPECT_EQ(journal[1].x, 0u);
  EXPECT_EQ(journal[1].caption, L"Capture Filter");
  EXPECT_EQ(journal[1].pages.size(), 2u);
  // The graph runs again once the pages are closed.
  mvcam::FrameSlot slot;
  // The slot is attached only after both pages have closed, so a frame in it must come from the
  // graph running again.
  camera.SetFrameSlot(&slot);
  usbtest::TakenFrame frame;
  EXPECT_TRUE(usbtest::TakeFrame(slot, &frame));
  camera.SetFrameSlot(nullptr);
}

}  // namespace
