// A real V4L2 camera through the layer, when the machine has one.
#include "capture_test_util.h"

#include <cstdlib>

namespace {

// Runs the same capture graph on whatever camera the V4L2 backend lists first. The backend is
// chosen through the environment before devices are listed. A machine without a camera, or with
// one that cannot be opened or is busy, skips the test and does not fail it.
TEST(V4l2Camera, StreamsFramesOfItsFirstFormat) {
  capturetest::ComScope com;
  setenv("W32_CAPTURE_BACKENDS", "v4l2", 1);
  auto monikers = capturetest::VideoMonikers();
  if (monikers.empty()) GTEST_SKIP() << "no V4L2 camera on this machine";
  std::wstring path = capturetest::ReadProperty(monikers[0].Get(), L"DevicePath");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(path.rfind(L"\\\\?\\usb#vid_", 0), 0u);
  capturetest::GrabGraph g;
  HRESULT hr;
  auto camera = capturetest::BindCamera(0, &hr);
  if (!camera) GTEST_SKIP() << "the camera does not open: " << std::hex << hr;
  ASSERT_EQ(g.Build(camera), S_OK);
  ASSERT_TRUE(SUCCEEDED(g.Render(PIN_CATEGORY_CAPTURE)));
  hr = g.control->Run();
  if (hr == HRESULT_FROM_WIN32(ERROR_BUSY)) GTEST_SKIP() << "the camera is in use";
  ASSERT_EQ(hr, S_OK);
  EXPECT_TRUE(g.frames->WaitFor(2, 10000));
  g.control->Stop();
  AM_MEDIA_TYPE type;
  ASSERT_EQ(g.grabber->GetConnectedMediaType(&type), S_OK);
  auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat);
  // Only YUY2 has a size that follows from width and height; MJPG frames vary in length.
  if (IsEqualGUID(type.subtype, MEDIASUBTYPE_YUY2) && g.frames->count() > 0) {
    EXPECT_EQ(g.frames->frames()[0].bytes.size(),
              static_cast<size_t>(info->bmiHeader.biWidth) * info->bmiHeader.biHeight * 2);
  }
  FreeMediaType(type);
}

}  // namespace
