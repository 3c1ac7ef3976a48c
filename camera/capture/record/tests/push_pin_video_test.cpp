// The recorder's push pin: the types it offers and takes, its frame
// length, the pictures it queues and the samples it fills.
#include "capture/record/push_source_video.h"
#include "record_test_util.h"

#include <chrono>

namespace {

using recordtest::ComScope;
using recordtest::PictureFrames;
using recordtest::SolidImage;
using w32::ComPtr;

// EXPECT_EQ does not leave the function, so the source is returned even when the check on `hr`
// fails.
ComPtr<CPushSourceVideo> MakeSource(int rate, int width, int height) {
  HRESULT hr = S_OK;
  ComPtr<CPushSourceVideo> source = w32::MakeComObject<CPushSourceVideo>(&hr, rate, width, height);
  EXPECT_EQ(hr, S_OK);
  return source;
}

// The length is one second, 10,000,000 units of 100 ns, divided by the rate: 32 gives 312500 and 4
// gives 2500000. The rates 0 and -5 are expected to count as 1 and give the full second.
TEST(PushPinVideo, FrameLengthFollowsTheRate) {
  struct {
    int rate;
    REFERENCE_TIME length;
  } cases[] = {{32, 312500}, {1, 10000000}, {0, 10000000}, {-5, 10000000}, {4, 2500000}};
  for (const auto& c : cases) {
    ComPtr<CPushSourceVideo> source = MakeSource(c.rate, 16, 16);
    EXPECT_EQ(source->pin()->FrameLength(), c.length) << c.rate;
  }
}

TEST(PushPinVideo, OffersFiveRgbTypesOfTheRecordingSize) {
  ComPtr<CPushSourceVideo> source = MakeSource(10, 64, 48);
  ComPtr<IEnumMediaTypes> types;
  ASSERT_EQ(source->pin()->EnumMediaTypes(types.ReleaseAndGetAddressOf()), S_OK);
  const GUID* expected[] = {&MEDIASUBTYPE_RGB32, &MEDIASUBTYPE_RGB24, &MEDIASUBTYPE_RGB565,
                            &MEDIASUBTYPE_RGB555, &MEDIASUBTYPE_RGB8};
  WORD bits[] = {32, 24, 16, 16, 8};
  // The order is checked too: both expected[] and bits[] run in step with the enumerator.
  for (int i = 0; i < 5; ++i) {
    AM_MEDIA_TYPE* type = nullptr;
    ASSERT_EQ(types->Next(1, &type, nullptr), S_OK);
    EXPECT_EQ(type->majortype, MEDIATYPE_Video);
    EXPECT_EQ(type->subtype, *expected[i]) << i;
    EXPECT_EQ(type->formattype, FORMAT_VideoInfo);
    EXPECT_FALSE(type->bTemporalCompression);
    auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat);
    EXPECT_EQ(info->bmiHeader.biWidth, 64);
    EXPECT_EQ(info->bmiHeader.biHeight, 48);
    EXPECT_EQ(info->bmiHeader.biBitCount, bits[i]);
    // At 10 frames a second a frame lasts 1,000,000 units of 100 ns.
    EXPECT_EQ(info->AvgTimePerFrame, 1000000);
    EXPECT_EQ(type->lSampleSize, info->bmiHeader.biSizeImage);
    // Rows are padded to 32 bits. For the 24-bit type a row is 64 x 24 = 1536 bits or 192 bytes,
    // and 48 rows make 9216 bytes.
    EXPECT_EQ(info->bmiHeader.biSizeImage, WIDTHBYTES(64u * bits[i]) * 48);
    EXPECT_EQ(source->pin()->QueryAccept(type), S_OK);
    // Next allocated both the type and its format block, and the caller has to free them.
    DeleteMediaType(type);
  }
  AM_MEDIA_TYPE* none = nullptr;
  EXPECT_EQ(types->Next(1, &none, nullptr), S_FALSE);
}

// One field is spoilt at a time and put back before the next, so each refusal has a single cause.
TEST(PushPinVideo, TakesOnlyRgbOfItsSizeUpright) {
  ComPtr<CPushSourceVideo> source = MakeSource(10, 64, 48);
  ComPtr<IEnumMediaTypes> types;
  ASSERT_EQ(source->pin()->EnumMediaTypes(types.ReleaseAndGetAddressOf()), S_OK);
  AM_MEDIA_TYPE* type = nullptr;
  ASSERT_EQ(types->Next(1, &type, nullptr), S_OK);
  // `info` points into the type's own format block, so the edits below reach QueryAccept without a
  // copy back.
  auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat);
  info->bmiHeader.biHeight = -48;
  EXPECT_EQ(source->pin()->QueryAccept(type), S_FALSE);  // top-down
  info->bmiHeader.biHeight = 48;
  info->bmiHeader.biWidth = 66;
  EXPECT_EQ(source->pin()->QueryAccept(type), S_FALSE);
  info->bmiHeader.biWidth = 64;
  type->subtype = MEDIASUBTYPE_YUY2;
  EXPECT_EQ(source->pin()->QueryAccept(type), S_FALSE);
  type->subtype = MEDIASUBTYPE_RGB32;
  type->majortype = MEDIATYPE_Audio;
  EXPECT_EQ(source->pin()->QueryAccept(type), S_FALSE);
  DeleteMediaType(type);
}

// The source is in no graph, so nothing drains the queue. At 20 frames a second it should stop
// growing at 20 pictures, although the display has handed out at least 30.
TEST(PushPinVideo, QueueHoldsAtMostOneSecondOfPictures) {
  PictureFrames display(SolidImage(8, 8, 1, 2, 3));
  ComPtr<CPushSourceVideo> source = MakeSource(20, 8, 8);
  source->pin()->SetDisplay(&display);
  // Thirty pictures take about 1.5 seconds at this rate; the loop gives up after some five
  // seconds.
  for (int i = 0; i < 500 && display.composed < 30; ++i) Sleep(10);
  EXPECT_GE(display.composed.load(), 30);
  EXPECT_EQ(source->pin()->QueuedPictures(), 20u);
  // Without the recording flag the display gives nothing and nothing is queued.
  source->pin()->SetDisplay(nullptr);
  // The count is read after SetDisplay has returned. The 120 ms that follow cover more than two
  // periods of 50 ms, so a thread still asking would show.
  int composed = display.composed;
  Sleep(120);
  EXPECT_EQ(display.composed.load(), composed);
}

// The capture thread sleeps out its period: at 2 frames a second it asks
// the display twice in a second, not thousands of times.
TEST(PushPinVideo, CaptureThreadKeepsToItsRate) {
  PictureFrames display(SolidImage(8, 8, 1, 2, 3));
  ComPtr<CPushSourceVideo> source = MakeSource(2, 8, 8);
  source->pin()->SetDisplay(&display);
  Sleep(1100);
  // Requests half a second apart come at about 0, 500 and 1000 ms; the limits leave room for one
  // fewer or one more.
  EXPECT_GE(display.composed.load(), 2);
  EXPECT_LE(display.composed.load(), 4);
  // The pin's destruction ends the thread at once, not after the period.
  auto started = std::chrono::steady_clock::now();
  // Dropping this reference destroys the filter and its pin. The limit of 300 ms is below the
  // period of 500 ms, so waiting out a whole period would fail.
  source = nullptr;
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
}

// Keeps the samples a grabber is shown.
class SampleLog : public w32::ComObject<ISampleGrabberCB> {
 public:
  STDMETHODIMP SampleCB(double, IMediaSample* sample) override {
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    REFERENCE_TIME start = 0, stop = 0;
    sample->GetTime(&start, &stop);
    // The streaming thread calls this while the test thread reads, so samples_ is touched only
    // under lock_.
    std::lock_guard<std::mutex> lock(lock_);
    if (samples_.size() >= 50) return S_OK;  // nothing paces the stream
    // The bytes are copied because the buffer belongs to the sample and goes back to the allocator
    // after the call.
    samples_.push_back({start, stop, std::vector<BYTE>(data, data + sample->GetActualDataLength())});
    return S_OK;
  }
  STDMETHODIMP BufferCB(double, BYTE*, LONG) override { return S_OK; }
  struct Sample {
    REFERENCE_TIME start, stop;
    std::vector<BYTE> bytes;
  };
  // Returns a copy, so the caller can walk it without the lock.
  std::vector<Sample> Take() {
    std::lock_guard<std::mutex> lock(lock_);
    return samples_;
  }
  // Waits (a few seconds at most) until `count` samples came; a loaded
  // machine can start the streaming thread late.
  void WaitFor(size_t count) {
    for (int i = 0; i < 500; ++i) {
      {
        // The inner block frees the lock before the sleep; otherwise SampleCB would be held up for
        // each pause. Running out of time is not reported, so callers check the number of samples
        // themselves.
        std::lock_guard<std::mutex> lock(lock_);
        if (samples_.size() >= count) return;
      }
      Sleep(10);
    }
  }

 private:
  std::mutex lock_;
  std::vector<Sample> samples_;
};

// Push source -> sample grabber (asking for `subtype`) -> null renderer.
struct GrabbedStream {
  ComPtr<IGraphBuilder> graph;
  ComPtr<CPushSourceVideo> source;
  ComPtr<ISampleGrabber> grabber;
  ComPtr<SampleLog> log = w32::MakeComObject<SampleLog>();
  ComPtr<IMediaControl> control;

  HRESULT Build(int rate, int width, int height, const GUID& subtype) {
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                     reinterpret_cast<void**>(graph.ReleaseAndGetAddressOf()));
    source = MakeSource(rate, width, height);
    graph->AddFilter(source.Get(), L"PushSourceVideo");
    ComPtr<IBaseFilter> filter;
    CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                     reinterpret_cast<void**>(filter.ReleaseAndGetAddressOf()));
    filter.As(&grabber);
    // Only the major type and the subtype are given; the zeroed rest leaves the size and format
    // open. It has to be set before the pins connect, as it limits what the grabber accepts.
    AM_MEDIA_TYPE want{};
    want.majortype = MEDIATYPE_Video;
    want.subtype = subtype;
    grabber->SetMediaType(&want);
    // 0 selects SampleCB, which also carries the time stamps; 1 would select BufferCB.
    grabber->SetCallback(log.Get(), 0);
    graph->AddFilter(filter.Get(), L"Grabber");
    ComPtr<IPin> in;
    filter->FindPin(L"Input", in.ReleaseAndGetAddressOf());
    // A direct connection allows no converter in between, so the pin itself has to deliver the
    // wanted subtype.
    HRESULT hr = graph->ConnectDirect(source->pin(), in.Get(), nullptr);
    if (FAILED(hr)) return hr;
    ComPtr<IPin> out;
    filter->FindPin(L"Output", out.ReleaseAndGetAddressOf());
    hr = graph->Render(out.Get());
    if (FAILED(hr)) return hr;
    graph.As(&control);
    return S_OK;
  }
};

TEST(PushPinVideo, FillsSamplesWithTheLetterboxedPicture) {
  ComScope com;
  // Declared before the stream and so destroyed after it: the pin never outlives the display it
  // calls.
  PictureFrames display(SolidImage(8, 4, 0, 255, 0));
  GrabbedStream stream;
  ASSERT_EQ(stream.Build(100, 8, 8, MEDIASUBTYPE_RGB24), S_OK);
  EXPECT_EQ(stream.source->pin()->CurrentBitDepth(), 24);
  stream.source->pin()->SetDisplay(&display);
  ASSERT_EQ(stream.control->Run(), S_OK);
  stream.log->WaitFor(3);
  stream.source->pin()->SetDisplay(nullptr);
  ASSERT_EQ(stream.control->Stop(), S_OK);
  std::vector<SampleLog::Sample> samples = stream.log->Take();
  ASSERT_GE(samples.size(), 3u);
  // Stamped frame after frame at 100 frames a second.
  for (size_t i = 0; i < samples.size(); ++i) {
    // A frame lasts 100000 units at this rate, and stamps come from the frame count, not from a
    // clock.
    EXPECT_EQ(samples[i].start, static_cast<REFERENCE_TIME>(i) * 100000);
    EXPECT_EQ(samples[i].stop, samples[i].start + 100000);
  }
  // Green in stored rows 2 to 5, black above and below (8 x 8, 24 bits).
  const std::vector<BYTE>& bytes = samples[1].bytes;
  ASSERT_EQ(bytes.size(), 8u * 8 * 3);
  for (int row = 0; row < 8; ++row) {
    bool green = row >= 2 && row < 6;
    EXPECT_EQ(bytes[static_cast<size_t>(row) * 24 + 1], green ? 255 : 0) << row;
  }
}

TEST(PushPinVideo, WithoutAPictureSamplesStayAndTimesGoOn) {
  ComScope com;
  // With parentheses instead of braces this line would declare a function.
  PictureFrames display{w32::Image()};
  GrabbedStream stream;
  ASSERT_EQ(stream.Build(100, 8, 8, MEDIASUBTYPE_RGB565), S_OK);
  EXPECT_EQ(stream.source->pin()->CurrentBitDepth(), 16);
  stream.source->pin()->SetDisplay(&display);
  ASSERT_EQ(stream.control->Run(), S_OK);
  stream.log->WaitFor(2);
  ASSERT_EQ(stream.control->Stop(), S_OK);
  std::vector<SampleLog::Sample> samples = stream.log->Take();
  ASSERT_GE(samples.size(), 2u);
  // The last of n samples starts at (n - 1) x 100000, so no frame number was skipped or held back
  // for want of a picture.
  EXPECT_EQ(samples.back().start, static_cast<REFERENCE_TIME>(samples.size() - 1) * 100000);
  // Shows that the display was asked, so the zero bytes below come from its empty answers.
  EXPECT_GT(display.composed.load(), 0);
  // The allocator's fresh buffer is zero and nothing was drawn into it.
  for (BYTE b : samples.back().bytes) ASSERT_EQ(b, 0);
}

}  // namespace
