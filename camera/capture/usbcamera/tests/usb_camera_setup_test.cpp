// Set-up: the capture format closest in area, the pixel format, running,
// stopping, and setting up again at another size; the trace it leaves.
#include "usb_camera_test_util.h"

#include "capture/trace/trace_log.h"

#include <w32/com.h>
#include <w32/env.h>
#include <w32/path.h>

#include <fstream>
#include <sstream>

namespace {

using usbtest::CameraFile;
using usbtest::TakeFrame;
using usbtest::TakenFrame;

const char kCamera[] = R"(
[camera]
vid = 3C4D
pid = A1F4
formats = YUY2 64x48, YUY2 128x72, YUY2 256x192, MJPG 64x48, MJPG 128x72
fps = 200
)";

// Sets the camera up, runs it and returns the size of its first frame.
TakenFrame FirstFrame(CUSBCamra& camera, mvcam::FrameSlot& slot) {
  TakenFrame frame;
  camera.SetFrameSlot(&slot);
  EXPECT_TRUE(camera.Run());
  EXPECT_TRUE(TakeFrame(slot, &frame));
  return frame;
}

TEST(UsbCameraSetup, TakesTheSizeClosestInArea) {
  CameraFile file(kCamera);
  struct Case {
    int askW, askH, pixelFormat;
    int width, height;
    GUID subtype;
  } cases[] = {
      // 192x108: closest in area to 128x72 among 64x48, 128x72, 256x192.
      {192, 108, 0, 128, 72, MEDIASUBTYPE_YUY2},
      {256, 192, 0, 256, 192, MEDIASUBTYPE_YUY2},
      {1, 1, 0, 64, 48, MEDIASUBTYPE_YUY2},
      {192, 108, 1, 128, 72, MEDIASUBTYPE_MJPG},
      {999, 999, 1, 128, 72, MEDIASUBTYPE_MJPG},
  };
  for (const Case& c : cases) {
    CUSBCamra camera;
    camera.SetPreferMjpg(c.pixelFormat);
    camera.SetResolution(c.askW, c.askH);  // not set up: only stored
    ASSERT_EQ(camera.SetupVideo(L"3C4D", L"A1F4", nullptr, nullptr, 0, 0), S_OK);
    int w = 0, h = 0;
    camera.GetResolution(&w, &h);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    mvcam::FrameSlot slot;
    TakenFrame frame = FirstFrame(camera, slot);
    EXPECT_EQ(frame.width, c.width);
    EXPECT_EQ(frame.subtype, c.subtype);
    camera.SetFrameSlot(nullptr);
  }
}

TEST(UsbCameraSetup, EqualDistancesKeepTheFirstCapability) {
  CameraFile file("[camera]\nvid = 3C4D\npid = A1F4\nformats = YUY2 100x100, YUY2 50x200, "
                  "YUY2 100x50\nfps = 200\n");
  CUSBCamra camera;
  camera.SetResolution(120, 125);  // 15000 pixels: 5000 from 100x100 and from 50x200
  ASSERT_EQ(camera.SetupVideo(L"3C4D", L"A1F4", nullptr, nullptr, 0, 0), S_OK);
  int w = 0, h = 0;
  camera.GetResolution(&w, &h);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 100);
}

TEST(UsbCameraSetup, MjpgAskedOfACameraWithoutItRunsItsOwnFormat) {
  CameraFile file("[camera]\nvid = 3C4D\npid = A1F4\nformats = YUY2 32x24, YUY2 64x48\nfps = 200\n");
  CUSBCamra camera;
  camera.SetPreferMjpg(1);
  EXPECT_EQ(camera.GetDeviceFormatCount(L"3C4D", L"A1F4", 0), 0);
  camera.SetResolution(64, 48);
  ASSERT_EQ(camera.SetupVideo(L"3C4D", L"A1F4", nullptr, nullptr, 0, 0), S_OK);
  int w = 0, h = 0;
  camera.GetResolution(&w, &h);
  EXPECT_EQ(w, 64);  // the asked size stays: nothing to read it from
  mvcam::FrameSlot slot;
  TakenFrame frame = FirstFrame(camera, slot);
  EXPECT_EQ(frame.width, 32);  // the camera's first format
  EXPECT_EQ(frame.subtype, MEDIASUBTYPE_YUY2);
  std::vector<int> subtypes;
  ASSERT_TRUE(camera.GetSubtypes(&subtypes));
  EXPECT_EQ(subtypes, std::vector<int>{0});
}

TEST(UsbCameraSetup, RunsStopsAndSetsUpAgainAtAnotherSize) {
  CameraFile file(kCamera);
  CUSBCamra camera;
  mvcam::FrameSlot slot;
  camera.SetResolution(64, 48);
  ASSERT_EQ(camera.SetupVideo(L"3C4D", L"A1F4", nullptr, nullptr, 0, 0), S_OK);
  EXPECT_EQ(FirstFrame(camera, slot).width, 64);
  EXPECT_EQ(camera.GetState(), 2);
  ASSERT_TRUE(camera.Stop());
  EXPECT_EQ(camera.GetState(), 1);

  EXPECT_EQ(camera.SetResolution(64, 48), 0);  // the same size: nothing to do
  EXPECT_EQ(camera.GetState(), 1);
  ASSERT_EQ(camera.SetResolution(256, 192), S_OK);
  EXPECT_EQ(camera.GetState(), 1);  // set up again, left stopped
  TakenFrame frame;
  ASSERT_TRUE(camera.Run());
  // The last frame of the old size may still be in the slot.
  for (int i = 0; i < 5 && frame.width != 256; ++i) ASSERT_TRUE(TakeFrame(slot, &frame));
  EXPECT_EQ(frame.width, 256);
  EXPECT_EQ(frame.bytes.size(), 256u * 192 * 2);

  // The index way: the second YUY2 capability.
  ASSERT_EQ(camera.SetResolutionIndex(1), S_OK);
  int w = 0, h = 0;
  camera.GetResolution(&w, &h);
  EXPECT_EQ(w, -1);
  EXPECT_EQ(camera.GetFormatCount(), 3);
  ASSERT_EQ(camera.GetResolutionAt(1, &w, &h), 0);
  EXPECT_EQ(w, 128);
  ASSERT_TRUE(camera.Run());
  for (int i = 0; i < 5 && frame.width != 128; ++i) ASSERT_TRUE(TakeFrame(slot, &frame));
  EXPECT_EQ(frame.width, 128);
  camera.SetFrameSlot(nullptr);
}

TEST(UsbCameraSetup, FormatQueriesAnswerLikeTheDevice) {
  CameraFile file(kCamera);
  CUSBCamra camera;
  int w = 0, h = 0;
  EXPECT_EQ(camera.GetDeviceResolutionAt(L"3C4D", L"A1F4", 0, 2, &w, &h), 0);
  EXPECT_EQ(w, 256);
  EXPECT_EQ(camera.GetDeviceResolutionAt(L"3C4D", L"A1F4", 0, 3, &w, &h), -6);  // third YUY2: none
  EXPECT_EQ(camera.GetDeviceResolutionAt(L"3C4D", L"A1F4", 0, 5, &w, &h), -5);  // past all five
  camera.SetPreferMjpg(1);
  EXPECT_EQ(camera.GetDeviceFormatCount(L"3C4D", L"A1F4", 0), 2);
  EXPECT_EQ(camera.GetDeviceResolutionAt(L"3C4D", L"A1F4", 0, 1, &w, &h), 0);
  EXPECT_EQ(w, 128);
  std::vector<int> subtypes;
  ASSERT_TRUE(camera.GetDeviceSubtypes(L"3C4D", L"A1F4", 0, &subtypes));
  EXPECT_EQ(subtypes, (std::vector<int>{0, 1}));
  EXPECT_FALSE(camera.GetDeviceSubtypes(L"3C4D", L"0000", 0, &subtypes));
  EXPECT_TRUE(subtypes.empty());
}

TEST(UsbCameraSetup, RunFailureIsReportedAndTraced) {
  CameraFile file("[camera]\nvid = 3C4D\npid = A1F4\nformats = YUY2 16x8\nfps = 200\n"
                  "fault.run_failures = 1\n");
  std::string folder = ck_test::MakeTempDir("tmp");
  std::wstring tracePath(folder.begin(), folder.end());
  tracePath += L"/MVCam.log";
  CUSBCamra camera;
  mvcam::OpenTraceLog(tracePath.c_str());
  ASSERT_EQ(camera.SetupVideo(L"3C4D", L"A1F4", nullptr, nullptr, 0, 0), S_OK);
  EXPECT_FALSE(camera.Run());
  EXPECT_EQ(camera.GetState(), 1);
  EXPECT_TRUE(camera.Run());
  std::ifstream trace(folder + "/MVCam.log");
  std::stringstream text;
  text << trace.rdbuf();
  std::string lines = text.str();
  for (const char* part : {"USBCamra:CUSBCamra::SetupVideo:", ":In SetupVideo\n",
                           "USBCamra:CUSBCamra::BindFilter:", ":In BindFilter\n",
                           ":Out BindFilter\n", ": -->>YUY2\n", ":Out SetupVideo\n",
                           ":Run Error: Code = 8007001F\n", ":Run Ok\n"})
    EXPECT_NE(lines.find(part), std::string::npos) << part;
}

TEST(UsbCameraSetup, ACameraLeavesTheThreadsApartmentAsItFoundIt) {
  // A thread of the multithreaded apartment refuses the camera's own
  // (single-threaded) initialisation; the camera must not take the
  // thread's away when it goes.
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  { CUSBCamra camera; }
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);  // still initialised
  CoUninitialize();
  CoUninitialize();
  // On a thread without COM the camera's initialisation is its own.
  { CUSBCamra camera; }
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  CoUninitialize();
}

}  // namespace
