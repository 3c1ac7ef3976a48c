// Faults a virtual camera is told to show: failed opens and runs, and a
// device that goes away (and comes back), as graph events.
#include "capture_test_util.h"

namespace {

using capturetest::BindCamera;
using capturetest::CameraFile;
using capturetest::ComScope;
using capturetest::GrabGraph;
using capturetest::VideoMonikers;

std::string Camera(const std::string& faults) {
  return "[camera]\nvid = 3C4D\npid = A1F4\nformats = YUY2 16x8\nfps = 500\n" + faults +
         "[camera]\nvid = 1E4E\npid = 0109\nformats = YUY2 16x8\nfps = 500\n";
}

TEST(CameraFaults, OpensFailAsManyTimesAsAsked) {
  ComScope com;
  CameraFile file(Camera("fault.open_failures = 2\n"));
  HRESULT hr;
  EXPECT_FALSE(BindCamera(0, &hr));
  EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_GEN_FAILURE));
  EXPECT_FALSE(BindCamera(0, &hr));
  EXPECT_TRUE(BindCamera(0, &hr));
  EXPECT_EQ(hr, S_OK);
  EXPECT_TRUE(BindCamera(1, &hr));  // the other camera is unaffected
}

TEST(CameraFaults, RunsFailAsManyTimesAsAsked) {
  ComScope com;
  CameraFile file(Camera("fault.run_failures = 1\n"));
  GrabGraph g;
  ASSERT_EQ(g.Build(BindCamera()), S_OK);
  ASSERT_TRUE(SUCCEEDED(g.Render(PIN_CATEGORY_CAPTURE)));
  EXPECT_EQ(g.control->Run(), HRESULT_FROM_WIN32(ERROR_GEN_FAILURE));
  EXPECT_EQ(g.control->Run(), S_OK);
  EXPECT_TRUE(g.frames->WaitFor(1));
}

// Takes events until `code` arrives (up to a few seconds).
bool NextEvent(IMediaEventEx* events, LONG want, LONG_PTR* p1, LONG_PTR* p2) {
  for (int i = 0; i < 50; ++i) {
    LONG code;
    if (events->GetEvent(&code, p1, p2, 100) != S_OK) continue;
    if (code == want) return true;
    events->FreeEventParams(code, *p1, *p2);
  }
  return false;
}

TEST(CameraFaults, LostDeviceNamesItsFilterAndLeavesTheList) {
  ComScope com;
  CameraFile file(Camera("fault.device_lost_after_frames = 3\n"));
  GrabGraph g;
  ASSERT_EQ(g.Build(BindCamera()), S_OK);
  ASSERT_TRUE(SUCCEEDED(g.Render(PIN_CATEGORY_CAPTURE)));
  ASSERT_EQ(g.control->Run(), S_OK);
  LONG_PTR p1 = 0, p2 = -1;
  ASSERT_TRUE(NextEvent(g.events.Get(), EC_DEVICE_LOST, &p1, &p2));
  EXPECT_EQ(p2, 0);  // removed
  w32::ComPtr<IBaseFilter> lost;
  ASSERT_EQ(reinterpret_cast<IUnknown*>(p1)->QueryInterface(
                IID_IBaseFilter, reinterpret_cast<void**>(lost.ReleaseAndGetAddressOf())),
            S_OK);
  EXPECT_EQ(lost.Get(), g.camera.Get());
  g.events->FreeEventParams(EC_DEVICE_LOST, p1, p2);
  EXPECT_EQ(g.frames->count(), 3u);
  // Gone from the list; the other camera stays.
  auto monikers = VideoMonikers();
  ASSERT_EQ(monikers.size(), 1u);
  EXPECT_NE(capturetest::ReadProperty(monikers[0].Get(), L"DevicePath").find(L"vid_1e4e"),
            std::wstring::npos);
}

TEST(CameraFaults, DeviceThatComesBackSaysSo) {
  ComScope com;
  CameraFile file(Camera("fault.device_lost_after_frames = 2\nfault.device_back_after_ms = 10\n"));
  GrabGraph g;
  ASSERT_EQ(g.Build(BindCamera()), S_OK);
  ASSERT_TRUE(SUCCEEDED(g.Render(PIN_CATEGORY_CAPTURE)));
  ASSERT_EQ(g.control->Run(), S_OK);
  LONG_PTR p1 = 0, p2 = -1;
  ASSERT_TRUE(NextEvent(g.events.Get(), EC_DEVICE_LOST, &p1, &p2));
  EXPECT_EQ(p2, 0);
  g.events->FreeEventParams(EC_DEVICE_LOST, p1, p2);
  ASSERT_TRUE(NextEvent(g.events.Get(), EC_DEVICE_LOST, &p1, &p2));
  EXPECT_EQ(p2, 1);  // arrived again
  g.events->FreeEventParams(EC_DEVICE_LOST, p1, p2);
  EXPECT_EQ(VideoMonikers().size(), 2u);
}

TEST(CameraFaults, StreamErrorAbortsWithItsCode) {
  ComScope com;
  CameraFile file(Camera("fault.stream_error_after_frames = 2\n"));
  GrabGraph g;
  ASSERT_EQ(g.Build(BindCamera()), S_OK);
  ASSERT_TRUE(SUCCEEDED(g.Render(PIN_CATEGORY_CAPTURE)));
  ASSERT_EQ(g.control->Run(), S_OK);
  LONG_PTR p1 = 0, p2 = 0;
  ASSERT_TRUE(NextEvent(g.events.Get(), EC_ERRORABORT, &p1, &p2));
  EXPECT_EQ(p1, HRESULT_FROM_WIN32(ERROR_GEN_FAILURE));
  EXPECT_EQ(g.frames->count(), 2u);
}

TEST(CameraFaults, EventsOfTwoCamerasInOneGraphAreToldApart) {
  ComScope com;
  CameraFile file(
      "[camera]\nvid = 3C4D\npid = A1F4\nformats = YUY2 16x8\nfps = 500\n"
      "[camera]\nvid = 1E4E\npid = 0109\nformats = YUY2 16x8\nfps = 500\n"
      "fault.device_lost_after_frames = 2\n");
  GrabGraph g;
  ASSERT_EQ(g.Build(BindCamera(0)), S_OK);
  ASSERT_TRUE(SUCCEEDED(g.Render(PIN_CATEGORY_CAPTURE)));
  auto other = BindCamera(1);
  ASSERT_TRUE(other);
  ASSERT_EQ(g.graph->AddFilter(other.Get(), L"Other"), S_OK);
  ASSERT_TRUE(SUCCEEDED(g.builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video,
                                                other.Get(), nullptr, nullptr)));
  ASSERT_EQ(g.control->Run(), S_OK);
  LONG_PTR p1 = 0, p2 = -1;
  ASSERT_TRUE(NextEvent(g.events.Get(), EC_DEVICE_LOST, &p1, &p2));
  w32::ComPtr<IBaseFilter> lost;
  reinterpret_cast<IUnknown*>(p1)->QueryInterface(
      IID_IBaseFilter, reinterpret_cast<void**>(lost.ReleaseAndGetAddressOf()));
  EXPECT_EQ(lost.Get(), other.Get());
  EXPECT_NE(lost.Get(), g.camera.Get());
  g.events->FreeEventParams(EC_DEVICE_LOST, p1, p2);
  EXPECT_TRUE(g.frames->WaitFor(g.frames->count() + 2));  // the first camera runs on
}

}  // namespace
