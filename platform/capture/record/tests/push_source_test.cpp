// The push-source classes: media types, pin connection, the streaming
// thread between pause and stop, end of stream, and references.
#include "test_push_source.h"

#include <w32/com.h>
#include <w32/sync.h>

#include <ck_test/com.h>
#include <gtest/gtest.h>

namespace {

using recordtest::TestPushSource;
using w32::ComPtr;

using ck_test::ComScope;
using ck_test::Create;

// Depth alone does not settle the 16-bit cases: the masks tell 555 from 565, and BI_RGB without
// masks means 555. A depth with no subtype, such as 12, gives GUID_NULL.
TEST(BitmapSubtype, FollowsTheHeaderDepthAndMasks) {
  struct {
    WORD bits;
    DWORD compression;
    DWORD masks[3];
    const GUID* subtype;
  } cases[] = {
      {1, BI_RGB, {}, &MEDIASUBTYPE_RGB1},
      {4, BI_RGB, {}, &MEDIASUBTYPE_RGB4},
      {8, BI_RGB, {}, &MEDIASUBTYPE_RGB8},
      {16, BI_RGB, {}, &MEDIASUBTYPE_RGB555},
      {16, BI_BITFIELDS, {0x7C00, 0x03E0, 0x001F}, &MEDIASUBTYPE_RGB555},
      {16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, &MEDIASUBTYPE_RGB565},
      {24, BI_RGB, {}, &MEDIASUBTYPE_RGB24},
      {32, BI_RGB, {}, &MEDIASUBTYPE_RGB32},
      {12, BI_RGB, {}, &GUID_NULL},
  };
  for (const auto& c : cases) {
    // A whole VIDEOINFO is used rather than a bare header because the colour masks lie right
    // behind the header, where the function looks for them.
    VIDEOINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biBitCount = c.bits;
    info.bmiHeader.biCompression = c.compression;
    std::memcpy(info.dwBitMasks, c.masks, sizeof c.masks);
    EXPECT_EQ(GetBitmapSubtype(&info.bmiHeader), *c.subtype) << c.bits << " bits";
  }
  EXPECT_EQ(GetBitmapSubtype(nullptr), GUID_NULL);
}

TEST(BitmapSize, PadsRowsToFourBytes) {
  BITMAPINFOHEADER h{};
  h.biWidth = 3;
  // A negative height marks a top-down bitmap. The size uses its absolute value: two rows of 12
  // bytes make 24.
  h.biHeight = -2;
  h.biBitCount = 24;
  EXPECT_EQ(GetBitmapSize(&h), 24u);  // 9 bytes a row padded to 12
  h.biBitCount = 32;
  // At 32 bits a row is 3 * 4 = 12 bytes and needs no padding, so the total is again 24.
  EXPECT_EQ(GetBitmapSize(&h), 24u);
  EXPECT_EQ(GetBitmapSize(nullptr), 0u);
}

TEST(MediaTypeClass, OwnsAndComparesItsFormat) {
  CMediaType a(&MEDIATYPE_Video);
  EXPECT_TRUE(a.IsValid());
  // A newly made type counts as fixed-size until its sample size is set to 0, as further down.
  EXPECT_TRUE(a.IsFixedSize());
  BYTE* block = a.AllocFormatBuffer(8);
  ASSERT_NE(block, nullptr);
  block[0] = 7;
  CMediaType b = a;
  EXPECT_TRUE(a == b);
  EXPECT_NE(a.Format(), b.Format());  // a deep copy
  b.Format()[0] = 8;
  EXPECT_TRUE(a != b);
  // Growing the block keeps the bytes already in it, so the 8 written above must still be there.
  b.ReallocFormatBuffer(16);
  EXPECT_EQ(b.FormatLength(), 16u);
  EXPECT_EQ(b.Format()[0], 8);
  b.SetSampleSize(0);
  EXPECT_FALSE(b.IsFixedSize());
  EXPECT_EQ(b.GetSampleSize(), 0u);
  // Without a major type the media type is not valid.
  CMediaType empty;
  EXPECT_FALSE(empty.IsValid());
}

TEST(PushSource, OffersItsTypeAndKnowsItsPin) {
  ComScope com;
  // The frame count of 0 does not matter here, since this test does not run the source.
  ComPtr<TestPushSource> source = w32::MakeComObject<TestPushSource>(32, 16, UNITS / 10, 0);
  EXPECT_EQ(source->GetPinCount(), 1);
  ComPtr<IPin> pin;
  ASSERT_EQ(source->FindPin(L"Out", pin.ReleaseAndGetAddressOf()), S_OK);
  // The cast gives the pin's IPin address, which is what FindPin returns. Other base classes of
  // the pin may lie at other addresses.
  EXPECT_EQ(pin.Get(), static_cast<IPin*>(source->pin()));
  PIN_DIRECTION dir;
  ASSERT_EQ(pin->QueryDirection(&dir), S_OK);
  EXPECT_EQ(dir, PINDIR_OUTPUT);
  ComPtr<IEnumMediaTypes> types;
  ASSERT_EQ(pin->EnumMediaTypes(types.ReleaseAndGetAddressOf()), S_OK);
  AM_MEDIA_TYPE* type = nullptr;
  ASSERT_EQ(types->Next(1, &type, nullptr), S_OK);
  EXPECT_EQ(type->subtype, MEDIASUBTYPE_RGB32);
  EXPECT_EQ(pin->QueryAccept(type), S_OK);
  type->subtype = MEDIASUBTYPE_RGB24;
  // Refusal is S_FALSE, which is a success code, so a caller has to compare with S_OK rather than
  // use SUCCEEDED.
  EXPECT_EQ(pin->QueryAccept(type), S_FALSE);
  // Frees both the format block and the structure, which the enumerator allocated.
  DeleteMediaType(type);
  // The pin offers exactly one type, so the second request finds nothing.
  EXPECT_EQ(types->Next(1, &type, nullptr), S_FALSE);
  ComPtr<IQualityControl> quality;
  EXPECT_EQ(pin.As(&quality), S_OK);
  AM_MEDIA_TYPE connection;
  EXPECT_EQ(pin->ConnectionMediaType(&connection), VFW_E_NOT_CONNECTED);
  CLSID clsid;
  ASSERT_EQ(source->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, recordtest::CLSID_TestPushSource);
}

// Through a null renderer nothing paces the stream: the pin fills its
// frames, ends the stream, and the graph completes.
TEST(PushSource, StreamsUntilEndOfStreamAndStopsItsThread) {
  ComScope com;
  auto graph = Create<IGraphBuilder>(CLSID_FilterGraph);
  ComPtr<TestPushSource> source = w32::MakeComObject<TestPushSource>(32, 16, UNITS / 10, 25);
  ASSERT_EQ(graph->AddFilter(source.Get(), L"Source"), S_OK);
  auto renderer = Create<IBaseFilter>(CLSID_NullRenderer);
  ASSERT_EQ(graph->AddFilter(renderer.Get(), L"Renderer"), S_OK);
  ComPtr<IPin> in;
  ASSERT_EQ(renderer->FindPin(L"In", in.ReleaseAndGetAddressOf()), S_OK);
  // ConnectDirect puts no filter in between, and the null type leaves the two pins to agree on
  // one.
  ASSERT_EQ(graph->ConnectDirect(source->pin(), in.Get(), nullptr), S_OK);
  AM_MEDIA_TYPE connection;
  ASSERT_EQ(source->pin()->ConnectionMediaType(&connection), S_OK);
  EXPECT_EQ(connection.subtype, MEDIASUBTYPE_RGB32);
  // This structure is on the stack, so just its format block is freed, unlike with
  // DeleteMediaType.
  FreeMediaType(connection);

  ComPtr<IMediaControl> control;
  ASSERT_EQ(graph.As(&control), S_OK);
  ComPtr<IMediaEvent> events;
  ASSERT_EQ(graph.As(&events), S_OK);
  ASSERT_EQ(control->Run(), S_OK);
  LONG code = 0;
  EXPECT_EQ(events->WaitForCompletion(5000, &code), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  EXPECT_EQ(source->pin()->filled.load(), 25);
  // Frames are numbered from 0, so the 25th starts at 24 * 0.1 s = 2.4 s in stream time, even
  // though nothing makes the stream last that long.
  EXPECT_EQ(source->pin()->lastStart.load(), 24 * (UNITS / 10));
  ASSERT_EQ(control->Stop(), S_OK);
  // The thread counters are read after Stop, by which time the streaming thread must have ended.
  EXPECT_EQ(source->pin()->threadsStarted.load(), 1);
  EXPECT_EQ(source->pin()->threadsEnded.load(), 1);

  // Connections are fixed while running, free again when stopped.
  EXPECT_EQ(source->pin()->Disconnect(), S_OK);
  // Disconnecting a pin that is not connected is harmless and reported as S_FALSE.
  EXPECT_EQ(source->pin()->Disconnect(), S_FALSE);
  // Everything that can hold the source is let go first. The control and event pointers are
  // interfaces of the graph, so they would keep it, and the source in it, alive.
  graph = nullptr;
  control = nullptr;
  events = nullptr;
  in = nullptr;
  renderer = nullptr;
  // Detach hands over the last reference without releasing it, so Release is called once and its
  // result can be read. Zero shows that no pin, thread or graph kept a reference.
  EXPECT_EQ(source.Detach()->Release(), 0u);
}

// The pin streams from the pause on: a stream that ends before the graph
// runs still completes it once it runs.
TEST(PushSource, AStreamEndedWhilePausedCompletesOnRun) {
  ComScope com;
  auto graph = Create<IGraphBuilder>(CLSID_FilterGraph);
  ComPtr<TestPushSource> source = w32::MakeComObject<TestPushSource>(16, 16, UNITS / 10, 5);
  ASSERT_EQ(graph->AddFilter(source.Get(), L"Source"), S_OK);
  // Render lets the graph choose the renderer, unlike ConnectDirect in the test above.
  ASSERT_EQ(graph->Render(source->pin()), S_OK);
  ComPtr<IMediaControl> control;
  ASSERT_EQ(graph.As(&control), S_OK);
  ComPtr<IMediaEvent> events;
  ASSERT_EQ(graph.As(&events), S_OK);
  ASSERT_EQ(control->Pause(), S_OK);
  // The thread ends after it has delivered the end.
  for (int i = 0; i < 1000 && source->pin()->threadsEnded.load() == 0; ++i) Sleep(5);
  // The wait above lasts at most 1000 * 5 ms = 5 s. The thread must be gone before Run, or the
  // test would not cover a stream that ended while paused.
  ASSERT_EQ(source->pin()->threadsEnded.load(), 1);
  EXPECT_EQ(source->pin()->filled.load(), 5);
  LONG code = 0;
  ASSERT_EQ(control->Run(), S_OK);
  // The end of stream was delivered before the run, so it has to be remembered through the pause
  // and reported now.
  EXPECT_EQ(events->WaitForCompletion(5000, &code), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  ASSERT_EQ(control->Stop(), S_OK);
}

TEST(PushSource, StopEndsAStreamWithoutEnd) {
  ComScope com;
  auto graph = Create<IGraphBuilder>(CLSID_FilterGraph);
  // Frames are 10 ms long and -1 sets no end, so Stop is what finishes this stream.
  ComPtr<TestPushSource> source = w32::MakeComObject<TestPushSource>(16, 16, UNITS / 100, -1);
  ASSERT_EQ(graph->AddFilter(source.Get(), L"Source"), S_OK);
  ASSERT_EQ(graph->Render(source->pin()), S_OK);
  ComPtr<IMediaControl> control;
  ASSERT_EQ(graph.As(&control), S_OK);
  ASSERT_EQ(control->Run(), S_OK);
  // Waits up to 200 * 5 ms = 1 s for ten frames, but goes on as soon as they have come.
  for (int i = 0; i < 200 && source->pin()->filled.load() < 10; ++i) Sleep(5);
  EXPECT_GE(source->pin()->filled.load(), 10);
  // A running pin refuses to be disconnected and stays connected.
  EXPECT_EQ(source->pin()->Disconnect(), VFW_E_NOT_STOPPED);
  ASSERT_EQ(control->Stop(), S_OK);
  // The count is taken after Stop and read again 20 ms later. That is two frame lengths, so a
  // thread still pushing would show up as a higher count.
  int filled = source->pin()->filled.load();
  Sleep(20);
  EXPECT_EQ(source->pin()->filled.load(), filled);
  EXPECT_EQ(source->pin()->threadsEnded.load(), 1);
}

}  // namespace
