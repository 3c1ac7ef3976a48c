// Faults a virtual camera is told to show: failed opens and runs, and a
// device that goes away (and comes back), as graph events.
#include "capture_test_util.h"

#include <memory>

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

// The filter an EC_DEVICE_LOST event names in its first parameter.
HRESULT LostFilter(LONG_PTR p1, w32::ComPtr<IBaseFilter>* lost) {
  return reinterpret_cast<IUnknown*>(p1)->QueryInterface(
      IID_IBaseFilter, reinterpret_cast<void**>(lost->ReleaseAndGetAddressOf()));
}

// COM, the described cameras and a grab graph; members go in reverse order,
// so the graph stops before its cameras and COM go.
class CameraFaults : public ::testing::Test {
 protected:
  void Describe(const std::string& text) { file_ = std::make_unique<CameraFile>(text); }

  // The first camera, showing `faults`, rendered into the grab graph.
  void Render(const std::string& faults) {
    Describe(Camera(faults));
    ASSERT_EQ(g.Build(BindCamera()), S_OK);
    ASSERT_TRUE(SUCCEEDED(g.Render(PIN_CATEGORY_CAPTURE)));
  }

  void RenderAndRun(const std::string& faults) {
    ASSERT_NO_FATAL_FAILURE(Render(faults));
    ASSERT_EQ(g.control->Run(), S_OK);
  }

  ComScope com_;
  std::unique_ptr<CameraFile> file_;
  GrabGraph g;
};

TEST_F(CameraFaults, OpensFailAsManyTimesAsAsked) {
  Describe(Camera("fault.open_failures = 2\n"));
  HRESULT hr;
  EXPECT_FALSE(BindCamera(0, &hr));
  EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_GEN_FAILURE));
  EXPECT_FALSE(BindCamera(0, &hr));
  EXPECT_TRUE(BindCamera(0, &hr));
  EXPECT_EQ(hr, S_OK);
  EXPECT_TRUE(BindCamera(1, &hr));  // the other camera is unaffected
}

TEST_F(CameraFaults, RunsFailAsManyTimesAsAsked) {
  ASSERT_NO_FATAL_FAILURE(Render("fault.run_failures = 1\n"));
  EXPECT_EQ(g.control->Run(), HRESULT_FROM_WIN32(ERROR_GEN_FAILURE));
  EXPECT_EQ(g.control->Run(), S_OK);
  EXPECT_TRUE(g.frames->WaitFor(1));
}

TEST_F(CameraFaults, LostDeviceNamesItsFilterAndLeavesTheList) {
  ASSERT_NO_FATAL_FAILURE(RenderAndRun("fault.device_lost_after_frames = 3\n"));
  LONG_PTR p1 = 0, p2 = -1;
  ASSERT_TRUE(NextEvent(g.events.Get(), EC_DEVICE_LOST, &p1, &p2));
  EXPECT_EQ(p2, 0);  // removed
  w32::ComPtr<IBaseFilter> lost;
  ASSERT_EQ(LostFilter(p1, &lost), S_OK);
  EXPECT_EQ(lost.Get(), g.camera.Get());
  g.events->FreeEventParams(EC_DEVICE_LOST, p1, p2);
  EXPECT_EQ(g.frames->count(), 3u);
  // Gone from the list; the other camera stays.
  auto monikers = VideoMonikers();
  ASSERT_EQ(monikers.size(), 1u);
  EXPECT_NE(capturetest::ReadProperty(monikers[0].Get(), L"DevicePath").find(L"vid_1e4e"),
            std::wstring::npos);
}

TEST_F(CameraFaults, DeviceThatComesBackSaysSo) {
  ASSERT_NO_FATAL_FAILURE(
      RenderAndRun("fault.device_lost_after_frames = 2\nfault.device_back_after_ms = 10\n"));
  LONG_PTR p1 = 0, p2 = -1;
  ASSERT_TRUE(NextEvent(g.events.Get(), EC_DEVICE_LOST, &p1, &p2));
  EXPECT_EQ(p2, 0);
  g.events->FreeEventParams(EC_DEVICE_LOST, p1, p2);
  ASSERT_TRUE(NextEvent(g.events.Get(), EC_DEVICE_LOST, &p1, &p2));
  EXPECT_EQ(p2, 1);  // arrived again
  g.events->FreeEventParams(EC_DEVICE_LOST, p1, p2);
  EXPECT_EQ(VideoMonikers().size(), 2u);
}

TEST_F(CameraFaults, StreamErrorAbortsWithItsCode) {
  ASSERT_NO_FATAL_FAILURE(RenderAndRun("fault.stream_error_after_frames = 2\n"));
  LONG_PTR p1 = 0, p2 = 0;
  ASSERT_TRUE(NextEvent(g.events.Get(), EC_ERRORABORT, &p1, &p2));
  EXPECT_EQ(p1, HRESULT_FROM_WIN32(ERROR_GEN_FAILURE));
  EXPECT_EQ(g.frames->count(), 2u);
}

TEST_F(CameraFaults, EventsOfTwoCamerasInOneGraphAreToldApart) {
  Describe(
      "[camera]\nvid = 3C4D\npid = A1F4\nformats = YUY2 16x8\nfps = 500\n"
      "[camera]\nvid = 1E4E\npid = 0109\nformats = YUY2 16x8\nfps = 500\n"
      "fault.device_lost_after_frames = 2\n");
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
  LostFilter(p1, &lost);
  EXPECT_EQ(lost.Get(), other.Get());
  EXPECT_NE(lost.Get(), g.camera.Get());
  g.events->FreeEventParams(EC_DEVICE_LOST, p1, p2);
  EXPECT_TRUE(g.frames->WaitFor(g.frames->count() + 2));  // the first camera runs on
}

}  // namespace
