// The still pin of a virtual camera: capabilities, the trigger, and the
// still faults (no answer, a frame nobody asked for).
#include "capture_test_util.h"

namespace {

using capturetest::BindCamera;
using capturetest::CameraFile;
using capturetest::ComScope;
using capturetest::GrabGraph;

// Builds a camera description whose still formats differ from its 32x24 stream, with the caller's
// fault lines added at the end, so each must end in a newline. StillGraph wires stream and still
// pin to separate collectors, which lets a test tell by size and count where a frame came from. A
// still is asked for through IAMVideoControl while the graph runs.
std::string Camera(const std::string& faults) {
  return "[camera]\nname = Still Camera\nformats = YUY2 32x24\nfps = 200\n"
         "still = YUY2 48x32, MJPG 64x48, YUY2 64x48\n" + faults;
}

// The preview through one grabber, the still pin through another.
struct StillGraph : GrabGraph {
  w32::ComPtr<IBaseFilter> stillGrabberFilter;
  w32::ComPtr<ISampleGrabber> stillGrabber;
  w32::ComPtr<capturetest::FrameCollector> stills =
      w32::MakeComObject<capturetest::FrameCollector>();
  w32::ComPtr<IPin> stillPin;
  w32::ComPtr<IAMVideoControl> videoControl;

  // Stops at the first failing step. The graph must be built before the second grabber and
  // renderer can join it, and the still pin is looked up last, for use with SetMode.
  HRESULT Wire() {
    HRESULT hr = Build(BindCamera());
    if (FAILED(hr)) return hr;
    // Where the capture pin serves the preview, Render answers with a success code other than
    // S_OK, so FAILED is the test to use.
    if (FAILED(hr = Render(PIN_CATEGORY_PREVIEW))) return hr;
    stillGrabberFilter = capturetest::Create<IBaseFilter>(CLSID_SampleGrabber);
    stillGrabberFilter.As(&stillGrabber);
    auto renderer = capturetest::Create<IBaseFilter>(CLSID_NullRenderer);
    graph->AddFilter(stillGrabberFilter.Get(), L"SampleGrab");
    graph->AddFilter(renderer.Get(), L"NullRender");
    stillGrabber->SetCallback(stills.Get(), 1);
    // Set before connecting; otherwise the pin would start from its own list, which begins with
    // 48x32.
    if (FAILED(hr = SetFormat(PIN_CATEGORY_STILL, MEDIASUBTYPE_YUY2, 64, 48))) return hr;
    hr = builder->RenderStream(&PIN_CATEGORY_STILL, &MEDIATYPE_Video, camera.Get(),
                               stillGrabberFilter.Get(), renderer.Get());
    if (FAILED(hr)) return hr;
    builder->FindPin(camera.Get(), PINDIR_OUTPUT, &PIN_CATEGORY_STILL, nullptr, FALSE, 0,
                     stillPin.ReleaseAndGetAddressOf());
    return camera.As(&videoControl);
  }
  // Runs before the collectors are released: the stream is stopped first, then the grabber lets go
  // of its callback. The checks cover a Wire that returned early.
  ~StillGraph() {
    if (control) control->Stop();
    if (stillGrabber) stillGrabber->SetCallback(nullptr, 1);
  }
};

TEST(StillPin, OffersItsOwnCapabilities) {
  ComScope com;
  CameraFile file(Camera(""));
  GrabGraph g;
  ASSERT_EQ(g.Build(BindCamera()), S_OK);
  auto config = g.StreamConfig(PIN_CATEGORY_STILL);
  ASSERT_TRUE(config);
  int count = 0, size = 0;
  config->GetNumberOfCapabilities(&count, &size);
  EXPECT_EQ(count, 3);
  w32::ComPtr<IPin> pin;
  ASSERT_EQ(g.camera->FindPin(L"Still", pin.ReleaseAndGetAddressOf()), S_OK);
  w32::ComPtr<IAMVideoControl> control;
  ASSERT_EQ(g.camera.As(&control), S_OK);
  LONG caps = 0;
  ASSERT_EQ(control->GetCaps(pin.Get(), &caps), S_OK);
  EXPECT_EQ(caps, VideoControlFlag_Trigger);
  // Not streaming yet: the trigger has nothing to answer with.
  EXPECT_EQ(control->SetMode(pin.Get(), VideoControlFlag_Trigger), VFW_E_NOT_RUNNING);
  EXPECT_EQ(control->SetMode(pin.Get(), VideoControlFlag_FlipHorizontal), E_INVALIDARG);
  w32::ComPtr<IPin> capture;
  ASSERT_EQ(g.camera->FindPin(L"Capture", capture.ReleaseAndGetAddressOf()), S_OK);
  // Triggers belong to the still pin; the capture pin refuses them.
  EXPECT_EQ(control->SetMode(capture.Get(), VideoControlFlag_Trigger), E_INVALIDARG);
}

TEST(StillPin, TriggerGivesOneFrameAtTheStillFormat) {
  ComScope com;
  CameraFile file(Camera(""));
  StillGraph g;
  ASSERT_EQ(g.Wire(), S_OK);
  ASSERT_EQ(g.control->Run(), S_OK);
  ASSERT_TRUE(g.frames->WaitFor(2));
  // The stream is already flowing, yet the still pin stays silent until it is triggered.
  EXPECT_EQ(g.stills->count(), 0u);
  ASSERT_EQ(g.videoControl->SetMode(g.stillPin.Get(), VideoControlFlag_Trigger), S_OK);
  ASSERT_TRUE(g.stills->WaitFor(1));
  // Four frame times, in which a pin that kept streaming would deliver more than one still.
  Sleep(20);
  EXPECT_EQ(g.stills->count(), 1u);
  // The still has 64 * 48 * 2 = 6144 bytes and a stream frame 1536, so each pin kept its own
  // format.
  EXPECT_EQ(g.stills->frames()[0].bytes.size(), 64u * 48 * 2);
  EXPECT_EQ(g.frames->frames()[0].bytes.size(), 32u * 24 * 2);
  ASSERT_EQ(g.videoControl->SetMode(g.stillPin.Get(), VideoControlFlag_Trigger), S_OK);
  // The count is a running total, so 2 means one more still for the second trigger.
  ASSERT_TRUE(g.stills->WaitFor(2));
}

TEST(StillPin, FaultsLeaveTheTriggerUnansweredOrSendAnUnaskedFrame) {
  ComScope com;
  {
    CameraFile file(Camera("fault.still_never_answers = true\n"));
    StillGraph g;
    ASSERT_EQ(g.Wire(), S_OK);
    ASSERT_EQ(g.control->Run(), S_OK);
    ASSERT_EQ(g.videoControl->SetMode(g.stillPin.Get(), VideoControlFlag_Trigger), S_OK);
    // Ten stream frames, about 50 ms, measure the wait and show that the camera itself still
    // works.
    ASSERT_TRUE(g.frames->WaitFor(10));
    EXPECT_EQ(g.stills->count(), 0u);
  }
  {
    CameraFile file(Camera("fault.still_unrequested_after_frames = 3\n"));
    StillGraph g;
    ASSERT_EQ(g.Wire(), S_OK);
    ASSERT_EQ(g.control->Run(), S_OK);
    // No trigger is sent in this block, so the still that arrives is the unasked one.
    ASSERT_TRUE(g.stills->WaitFor(1));
    EXPECT_GE(g.frames->count(), 3u);
  }
}

}  // namespace
