// Capture graphs over a virtual camera: wiring through the capture graph
// builder, formats, running and stopping, the grabber's options, and the
// graph's bookkeeping.
#include "capture_test_util.h"

#include <turbojpeg.h>

namespace {

using capturetest::BindCamera;
using capturetest::CameraFile;
using capturetest::ComScope;
using capturetest::Create;
using capturetest::GrabGraph;

// Most tests here put this description in force with a CameraFile, bind the camera it lists and
// let a GrabGraph connect camera, grabber and null renderer. The usual order is Build, an optional
// SetFormat, Render, Run, WaitFor and Stop, after which the collected frames are read. ComScope is
// declared first and the graph last, so the graph is destroyed while the camera file and COM are
// still there. The two tests without a camera work on a bare filter graph, for its names and its
// events.
const char kCamera[] = R"(
[camera]
vid = 3C4D
pid = A1F4
name = Document Camera
formats = YUY2 64x48, MJPG 64x48, YUY2 32x24, MJPG 32x24@50
fps = 200
)";

// The caller must pass a type whose pbFormat holds a VIDEOINFOHEADER, since formattype is not
// looked at here.
LONG Width(const AM_MEDIA_TYPE& type) {
  return reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader.biWidth;
}

TEST(CaptureGraph, DeliversYuy2FramesOfThePatternThroughTheGrabber) {
  ComScope com;
  CameraFile file(kCamera);
  GrabGraph g;
  ASSERT_EQ(g.Build(BindCamera()), S_OK);
  // GetCurrentBuffer further down reads the grabber's kept copy, so buffering has to be on before
  // the graph runs.
  ASSERT_EQ(g.grabber->SetBufferSamples(TRUE), S_OK);
  // No preview pin: the capture pin serves the preview.
  EXPECT_EQ(g.Render(PIN_CATEGORY_PREVIEW), VFW_S_NOPREVIEWPIN);
  AM_MEDIA_TYPE connected;
  ASSERT_EQ(g.grabber->GetConnectedMediaType(&connected), S_OK);
  // No format was set, so the first entry of the formats list, YUY2 64x48, is what connects.
  EXPECT_EQ(connected.subtype, MEDIASUBTYPE_YUY2);
  EXPECT_EQ(Width(connected), 64);
  // The struct is on the stack but its format block was allocated for the caller; FreeMediaType
  // releases just the block.
  FreeMediaType(connected);

  ASSERT_EQ(g.control->Run(), S_OK);
  OAFilterState state;
  // A timeout of 0 does not wait: S_OK means the change to running is already complete.
  EXPECT_EQ(g.control->GetState(0, &state), S_OK);
  EXPECT_EQ(state, State_Running);
  ASSERT_TRUE(g.frames->WaitFor(3));
  ASSERT_EQ(g.control->Stop(), S_OK);
  auto frames = g.frames->frames();
  ASSERT_GE(frames.size(), 3u);
  // YUY2 takes two bytes a pixel, so a frame is 64 * 48 * 2 = 6144 bytes.
  ASSERT_EQ(frames[0].bytes.size(), 64u * 48 * 2);
  // The white bar, then the yellow one (BT.601 studio range).
  const BYTE* f = frames[0].bytes.data();
  // YUY2 stores two pixels as Y, U, Y, V. White is luma 235 with both chroma values at the neutral
  // 128.
  EXPECT_EQ(std::vector<int>(f, f + 4), (std::vector<int>{235, 128, 235, 128}));
  // Eight bars across 64 pixels are 8 pixels each, or 16 bytes, so offset 16 is the first pixel
  // pair of the second bar: Y 210, U 16, V 146.
  EXPECT_EQ(std::vector<int>(f + 16, f + 20), (std::vector<int>{210, 16, 210, 146}));
  EXPECT_LT(frames[0].time, frames[1].time);
  // The tolerance is a nanosecond, so the sample times must step by the nominal interval and not
  // by when a frame happened to arrive.
  EXPECT_NEAR(frames[1].time - frames[0].time, 0.005, 1e-9);  // 200 frames a second

  LONG size = 0;
  // A null buffer asks for the size alone, here 6144, which then sizes the vector.
  ASSERT_EQ(g.grabber->GetCurrentBuffer(&size, nullptr), S_OK);
  EXPECT_EQ(size, 64 * 48 * 2);
  std::vector<LONG> kept(size / sizeof(LONG));
  LONG small = 8;
  // Eight bytes cannot hold the frame, and the call fails instead of copying a part. The separate
  // variable leaves size at 6144 for the next call.
  EXPECT_EQ(g.grabber->GetCurrentBuffer(&small, kept.data()), E_OUTOFMEMORY);
  EXPECT_EQ(g.grabber->GetCurrentBuffer(&size, kept.data()), S_OK);

  // Stopped means stopped: nothing arrives after Stop returned.
  size_t seen = g.frames->count();
  // At 200 frames a second 30 ms is six frame times, enough for a stream that was still running to
  // show itself.
  Sleep(30);
  EXPECT_EQ(g.frames->count(), seen);
}

// Sets formats in three states: before the pin is connected, connected but stopped, and running,
// where the change is refused. The same config pointer serves before and after the connection is
// made.
TEST(CaptureGraph, SetFormatChoosesSubtypeSizeAndRate) {
  ComScope com;
  CameraFile file(kCamera);
  GrabGraph g;
  ASSERT_EQ(g.Build(BindCamera()), S_OK);
  auto config = g.StreamConfig(PIN_CATEGORY_CAPTURE);
  ASSERT_TRUE(config);
  int count = 0, size = 0;
  ASSERT_EQ(config->GetNumberOfCapabilities(&count, &size), S_OK);
  EXPECT_EQ(count, 4);
  // The capability is written through a BYTE pointer, so this size is the caller's one check that
  // its struct matches.
  EXPECT_EQ(size, static_cast<int>(sizeof(VIDEO_STREAM_CONFIG_CAPS)));
  AM_MEDIA_TYPE* type = nullptr;
  VIDEO_STREAM_CONFIG_CAPS caps;
  // Indexes follow the formats list from 0, so 3 is the last entry, MJPG 32x24@50. The returned
  // type is allocated whole and needs DeleteMediaType, not FreeMediaType.
  ASSERT_EQ(config->GetStreamCaps(3, &type, reinterpret_cast<BYTE*>(&caps)), S_OK);
  EXPECT_EQ(type->subtype, MEDIASUBTYPE_MJPG);
  EXPECT_EQ(caps.MaxOutputSize.cx, 32);
  EXPECT_EQ(caps.MaxOutputSize.cy, 24);
  // Intervals count 100 ns units: 10,000,000 / 50 = 200000. The camera's general rate of 200 would
  // have given 50000.
  EXPECT_EQ(caps.MinFrameInterval, 200000);  // its own 50 frames a second
  DeleteMediaType(type);
  // An index past the end gives S_FALSE, which SUCCEEDED would accept, so callers must compare
  // with S_OK.
  EXPECT_EQ(config->GetStreamCaps(4, &type, reinterpret_cast<BYTE*>(&caps)), S_FALSE);

  // An interval of 100000 is 100 frames a second, slower than the 200 this format can reach.
  ASSERT_EQ(g.SetFormat(PIN_CATEGORY_CAPTURE, MEDIASUBTYPE_MJPG, 64, 48, 100000), S_OK);
  ASSERT_TRUE(SUCCEEDED(g.Render(PIN_CATEGORY_CAPTURE)));
  ASSERT_EQ(config->GetFormat(&type), S_OK);
  EXPECT_EQ(type->subtype, MEDIASUBTYPE_MJPG);
  EXPECT_EQ(reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat)->AvgTimePerFrame, 100000);

  // A type no capability has is refused; the pin keeps its format.
  reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat)->bmiHeader.biWidth = 640;
  EXPECT_EQ(config->SetFormat(type), VFW_E_INVALIDMEDIATYPE);
  DeleteMediaType(type);

  // A new format on the connected pin remakes the connection (stopped).
  ASSERT_EQ(g.SetFormat(PIN_CATEGORY_CAPTURE, MEDIASUBTYPE_YUY2, 32, 24), S_OK);
  AM_MEDIA_TYPE connected;
  // Asking the grabber, not the camera pin, shows that the new format reached the other end of the
  // connection.
  ASSERT_EQ(g.grabber->GetConnectedMediaType(&connected), S_OK);
  EXPECT_EQ(connected.subtype, MEDIASUBTYPE_YUY2);
  EXPECT_EQ(Width(connected), 32);
  FreeMediaType(connected);

  ASSERT_EQ(g.control->Run(), S_OK);
  EXPECT_EQ(g.SetFormat(PIN_CATEGORY_CAPTURE, MEDIASUBTYPE_MJPG, 32, 24), VFW_E_NOT_STOPPED);
  ASSERT_TRUE(g.frames->WaitFor(1));
  g.control->Stop();
  // 32 * 24 * 2 = 1536 bytes: the refused MJPG request left the running stream on YUY2.
  EXPECT_EQ(g.frames->frames()[0].bytes.size(), 32u * 24 * 2);

  // The rate asked for is the rate delivered: 20 a second here.
  g.frames = w32::MakeComObject<capturetest::FrameCollector>();
  // The grabber still holds the old collector until this call. An empty one makes frames 0 and 1
  // belong to the new rate; the argument 1 selects BufferCB.
  g.grabber->SetCallback(g.frames.Get(), 1);
  ASSERT_EQ(g.SetFormat(PIN_CATEGORY_CAPTURE, MEDIASUBTYPE_YUY2, 32, 24, 500000), S_OK);
  ASSERT_EQ(g.control->Run(), S_OK);
  ASSERT_TRUE(g.frames->WaitFor(2));
  g.control->Stop();
  auto timed = g.frames->frames();
  // 500000 units of 100 ns are 0.05 s.
  EXPECT_NEAR(timed[1].time - timed[0].time, 0.05, 1e-9);
}

TEST(CaptureGraph, MjpgFramesAreJpegsOfTheAskedSize) {
  ComScope com;
  CameraFile file(kCamera);
  GrabGraph g;
  ASSERT_EQ(g.Build(BindCamera()), S_OK);
  ASSERT_EQ(g.SetFormat(PIN_CATEGORY_CAPTURE, MEDIASUBTYPE_MJPG, 64, 48), S_OK);
  ASSERT_TRUE(SUCCEEDED(g.Render(PIN_CATEGORY_CAPTURE)));
  ASSERT_EQ(g.control->Run(), S_OK);
  ASSERT_TRUE(g.frames->WaitFor(2));
  g.control->Stop();
  auto frames = g.frames->frames();
  const std::vector<BYTE>& jpeg = frames[1].bytes;
  ASSERT_GT(jpeg.size(), 4u);
  // FF D8 is the marker that starts every JPEG.
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  tjhandle tj = tjInitDecompress();
  int w = 0, h = 0, subsamp = 0, colorspace = 0;
  ASSERT_EQ(tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &w, &h, &subsamp, &colorspace), 0);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
  std::vector<unsigned char> bgr(64 * 48 * 3);
  // Pitch 0 means rows without padding, 64 * 3 = 192 bytes each; the pixel index below depends on
  // that.
  ASSERT_EQ(tjDecompress2(tj, jpeg.data(), jpeg.size(), bgr.data(), 64, 0, 48, TJPF_BGR, 0), 0);
  tjDestroy(tj);
  // The middle of the red bar (sixth of eight), within JPEG's error.
  const unsigned char* red = &bgr[(10 * 64 + 44) * 3];
  // Bars are 8 pixels wide, so the sixth covers columns 40 to 47 and column 44 of row 10 is inside
  // it. The order is BGR: index 0 is blue and index 2 is red.
  EXPECT_LT(red[0], 40);
  EXPECT_LT(red[1], 40);
  EXPECT_GT(red[2], 215);
}

// Two graphs hold the same camera. Both may build and connect; the device is claimed by Run and
// given back by Stop.
TEST(CaptureGraph, RunsAgainAfterStopAndTheCameraIsBusyMeanwhile) {
  ComScope com;
  CameraFile file(kCamera);
  GrabGraph first, second;
  ASSERT_EQ(first.Build(BindCamera()), S_OK);
  ASSERT_TRUE(SUCCEEDED(first.Render(PIN_CATEGORY_CAPTURE)));
  ASSERT_EQ(second.Build(BindCamera()), S_OK);
  ASSERT_TRUE(SUCCEEDED(second.Render(PIN_CATEGORY_CAPTURE)));

  ASSERT_EQ(first.control->Run(), S_OK);
  EXPECT_EQ(second.control->Run(), HRESULT_FROM_WIN32(ERROR_BUSY));
  OAFilterState state;
  second.control->GetState(0, &state);
  EXPECT_EQ(state, State_Stopped);  // a failed run leaves the graph stopped
  ASSERT_TRUE(first.frames->WaitFor(1));
  ASSERT_EQ(first.control->Stop(), S_OK);
  // The run that failed left nothing to repair: the same graph starts as soon as the first one has
  // stopped.
  ASSERT_EQ(second.control->Run(), S_OK);
  ASSERT_TRUE(second.frames->WaitFor(1));
  ASSERT_EQ(second.control->Stop(), S_OK);
  size_t before = first.frames->count();
  ASSERT_EQ(first.control->Run(), S_OK);
  // The collector keeps counting across runs, so new frames are awaited relative to the earlier
  // count.
  ASSERT_TRUE(first.frames->WaitFor(before + 2));
}

TEST(CaptureGraph, OneShotGrabberTakesOneFrameAndCompletes) {
  ComScope com;
  CameraFile file(kCamera);
  GrabGraph g;
  ASSERT_EQ(g.Build(BindCamera()), S_OK);
  ASSERT_EQ(g.grabber->SetOneShot(TRUE), S_OK);
  ASSERT_TRUE(SUCCEEDED(g.Render(PIN_CATEGORY_CAPTURE)));
  ASSERT_EQ(g.control->Run(), S_OK);
  LONG code = 0;
  // The grabber ends the stream after its one frame and the graph reports that as completion; 5000
  // ms is just the limit for a failure.
  ASSERT_EQ(g.events->WaitForCompletion(5000, &code), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  // Four frame times at 200 a second, in which a second frame would have arrived.
  Sleep(20);
  g.control->Stop();
  EXPECT_EQ(g.frames->count(), 1u);
}

TEST(CaptureGraph, NamesAreMadeUniqueAndFiltersFound) {
  ComScope com;
  auto graph = Create<IGraphBuilder>(CLSID_FilterGraph);
  auto a = Create<IBaseFilter>(CLSID_NullRenderer);
  auto b = Create<IBaseFilter>(CLSID_NullRenderer);
  EXPECT_EQ(graph->AddFilter(a.Get(), L"NullRender"), S_OK);
  // This is a success code: the filter was added, under the changed name "NullRender 0001" that is
  // looked up next.
  EXPECT_EQ(graph->AddFilter(b.Get(), L"NullRender"), VFW_S_DUPLICATE_NAME);
  // A filter can be in the graph once, whatever name it is offered under.
  EXPECT_EQ(graph->AddFilter(a.Get(), L"Again"), E_INVALIDARG);
  w32::ComPtr<IBaseFilter> found;
  ASSERT_EQ(graph->FindFilterByName(L"NullRender 0001", found.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(found.Get(), b.Get());
  FILTER_INFO info;
  ASSERT_EQ(b->QueryFilterInfo(&info), S_OK);
  EXPECT_STREQ(info.achName, L"NullRender 0001");
  ASSERT_NE(info.pGraph, nullptr);
  // QueryFilterInfo adds a reference to pGraph, which the caller must release or the graph stays
  // alive.
  info.pGraph->Release();
  EXPECT_EQ(graph->RemoveFilter(b.Get()), S_OK);
  EXPECT_EQ(graph->FindFilterByName(L"NullRender 0001", found.ReleaseAndGetAddressOf()),
            VFW_E_NOT_FOUND);
  EXPECT_EQ(graph->RemoveFilter(b.Get()), E_FAIL);
  ASSERT_EQ(b->QueryFilterInfo(&info), S_OK);
  // Outside a graph the pointer is null, so this time there is nothing to release.
  EXPECT_EQ(info.pGraph, nullptr);
}

TEST(CaptureGraph, ReleasingTheGraphLetsGoOfEveryFilter) {
  ComScope com;
  CameraFile file(kCamera);
  w32::ComPtr<IBaseFilter> camera = BindCamera();
  ASSERT_TRUE(camera);
  {
    // The inner scope destroys the graph while it is running, with no Stop in the test, so
    // teardown itself has to end the stream and disconnect the pins.
    GrabGraph g;
    ASSERT_EQ(g.Build(camera), S_OK);
    ASSERT_TRUE(SUCCEEDED(g.Render(PIN_CATEGORY_CAPTURE)));
    ASSERT_EQ(g.control->Run(), S_OK);
    ASSERT_TRUE(g.frames->WaitFor(1));
  }
  // Only this test's reference is left (the graph broke every connection).
  EXPECT_EQ(camera->AddRef(), 2u);
  // AddRef returned the new count, 2, which proves a single holder before it. This Release
  // restores the balance for the ComPtr.
  EXPECT_EQ(camera->Release(), 1u);
  w32::ComPtr<IPin> pin;
  ASSERT_EQ(camera->FindPin(L"Capture", pin.ReleaseAndGetAddressOf()), S_OK);
  w32::ComPtr<IPin> peer;
  EXPECT_EQ(pin->ConnectedTo(peer.ReleaseAndGetAddressOf()), VFW_E_NOT_CONNECTED);
}

TEST(CaptureGraph, BuilderFindsPinsAndInterfacesByCategory) {
  ComScope com;
  CameraFile file(kCamera);
  GrabGraph g;
  ASSERT_EQ(g.Build(BindCamera()), S_OK);
  w32::ComPtr<IPin> pin;
  EXPECT_EQ(g.builder->FindPin(g.camera.Get(), PINDIR_OUTPUT, &PIN_CATEGORY_CAPTURE,
                               &MEDIATYPE_Video, FALSE, 0, pin.ReleaseAndGetAddressOf()),
            S_OK);
  EXPECT_EQ(g.builder->FindPin(g.camera.Get(), PINDIR_OUTPUT, &PIN_CATEGORY_STILL, nullptr, FALSE,
                               0, pin.ReleaseAndGetAddressOf()),
            E_FAIL);  // this camera has no still pin
  w32::ComPtr<IAMStreamConfig> still;
  EXPECT_EQ(g.builder->FindInterface(&PIN_CATEGORY_STILL, &MEDIATYPE_Video, g.camera.Get(),
                                     IID_IAMStreamConfig,
                                     reinterpret_cast<void**>(still.ReleaseAndGetAddressOf())),
            E_NOINTERFACE);
  // The searches below walk along connections, so the chain from camera to renderer has to exist
  // first.
  ASSERT_TRUE(SUCCEEDED(g.Render(PIN_CATEGORY_CAPTURE)));
  // Without a category: the filter first, then its neighbours.
  w32::ComPtr<IAMVideoProcAmp> procAmp;
  // The renderer lacks this interface; the search goes upstream through the grabber and finds it
  // on the camera.
  EXPECT_EQ(g.builder->FindInterface(nullptr, nullptr, g.renderer.Get(), IID_IAMVideoProcAmp,
                                     reinterpret_cast<void**>(procAmp.ReleaseAndGetAddressOf())),
            S_OK);
  // Nothing is connected after the renderer, so looking downstream alone finds nothing.
  EXPECT_EQ(g.builder->FindInterface(&LOOK_DOWNSTREAM_ONLY, nullptr, g.renderer.Get(),
                                     IID_IAMVideoProcAmp,
                                     reinterpret_cast<void**>(procAmp.ReleaseAndGetAddressOf())),
            E_NOINTERFACE);
  w32::ComPtr<ISampleGrabber> grabber;
  EXPECT_EQ(g.builder->FindInterface(&LOOK_DOWNSTREAM_ONLY, nullptr, g.camera.Get(),
                                     IID_ISampleGrabber,
                                     reinterpret_cast<void**>(grabber.ReleaseAndGetAddressOf())),
            S_OK);
  // The capture pin is taken now.
  EXPECT_EQ(g.Render(PIN_CATEGORY_CAPTURE), E_FAIL);
}

TEST(CaptureGraph, EventsAndTheVideoWindowOfAGraphWithoutRenderer) {
  ComScope com;
  auto graph = Create<IGraphBuilder>(CLSID_FilterGraph);
  w32::ComPtr<IMediaEventEx> events;
  ASSERT_EQ(graph.As(&events), S_OK);
  LONG code = -1;
  LONG_PTR p1 = -1, p2 = -1;
  // With a timeout of 0 an empty queue answers E_ABORT at once.
  EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 0), E_ABORT);
  OAEVENT handle = 0;
  ASSERT_EQ(events->GetEventHandle(&handle), S_OK);
  EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(handle), 0), WAIT_TIMEOUT);
  w32::ComPtr<IMediaEventSink> sink;
  ASSERT_EQ(graph.As(&sink), S_OK);
  sink->Notify(EC_ERRORABORT, E_FAIL, 0);
  // The handle follows the queue: signalled while an event waits, reset once the last one is
  // taken, as the check after GetEvent shows.
  EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(handle), 0), WAIT_OBJECT_0);
  ASSERT_EQ(events->GetEvent(&code, &p1, &p2, 0), S_OK);
  EXPECT_EQ(code, EC_ERRORABORT);
  EXPECT_EQ(p1, E_FAIL);
  // Some events carry parameters that own memory, so each one taken from the queue is passed to
  // FreeEventParams.
  EXPECT_EQ(events->FreeEventParams(code, p1, p2), S_OK);
  EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(handle), 0), WAIT_TIMEOUT);

  w32::ComPtr<IVideoWindow> window;
  ASSERT_EQ(graph.As(&window), S_OK);
  // The graph hands out IVideoWindow even with no video renderer in it; it is the calls on it that
  // fail.
  EXPECT_EQ(window->put_Visible(OAFALSE), E_NOINTERFACE);
  EXPECT_EQ(window->put_Owner(0), E_NOINTERFACE);
}

}  // namespace
