// The ASF writer: its profile interfaces, its pins, and the files it
// writes from a push source and a virtual microphone, read back with
// ffprobe.
#include "test_push_source.h"

#include <w32/com.h>
#include <w32/error.h>

#include <ck_test/com.h>
#include <ck_test/media_probe.h>
#include <ck_test/test_env.h>
#include <ck_test/virtual_cameras.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

namespace {

using recordtest::TestPushSource;
using w32::ComPtr;

using ck_test::ComScope;
using ck_test::Create;

// Returns the names in enumeration order, and the tests compare whole lists, so pin order is part
// of what they check. Each call opens a new enumerator, so a call made after a reconfiguration
// sees the pins as they are then.
std::vector<std::wstring> PinNames(IBaseFilter* filter) {
  std::vector<std::wstring> names;
  ComPtr<IEnumPins> pins;
  filter->EnumPins(pins.ReleaseAndGetAddressOf());
  IPin* raw = nullptr;
  // Next may be given a null fetched count because one pin is asked for at a time. It returns
  // S_FALSE at the end, which stops the loop.
  while (pins->Next(1, &raw, nullptr) == S_OK) {
    PIN_INFO info;
    raw->QueryPinInfo(&info);
    // QueryPinInfo hands out a counted reference to the owning filter. Without this release the
    // filter would stay alive after the test lets go of it.
    info.pFilter->Release();
    names.push_back(info.achName);
    raw->Release();
  }
  return names;
}

// The index is a zero-based position, not a stream number: in the default profile index 0 holds
// stream number 1. The checks are EXPECT because ASSERT needs a function that returns void.
ComPtr<IWMStreamConfig> StreamAt(IWMProfile* profile, DWORD index) {
  ComPtr<IWMStreamConfig> stream;
  EXPECT_EQ(profile->GetStream(index, stream.ReleaseAndGetAddressOf()), S_OK);
  return stream;
}

// The media type of a stream, in a buffer the caller keeps.
std::vector<BYTE> MediaTypeOf(IWMStreamConfig* stream) {
  ComPtr<IWMMediaProps> props;
  EXPECT_EQ(stream->QueryInterface(IID_IWMMediaProps, reinterpret_cast<void**>(props.ReleaseAndGetAddressOf())), S_OK);
  DWORD size = 0;
  // A null buffer asks for the size alone, which covers the structure and the format block behind
  // it.
  EXPECT_EQ(props->GetMediaType(nullptr, &size), S_OK);
  // The pbFormat pointer of the result points into this same allocation. Returning the vector
  // moves or elides it, so the pointer stays valid for as long as the caller keeps the vector.
  std::vector<BYTE> buffer(size);
  // One byte too few must be refused. The short size has its own variable so that the real call
  // below still gets the full size, whatever the refused call writes back.
  DWORD small = size - 1;
  EXPECT_EQ(props->GetMediaType(reinterpret_cast<WM_MEDIA_TYPE*>(buffer.data()), &small),
            ASF_E_BUFFERTOOSMALL);
  EXPECT_EQ(props->GetMediaType(reinterpret_cast<WM_MEDIA_TYPE*>(buffer.data()), &size), S_OK);
  return buffer;
}

// Gives the profile's video stream (at `index`) a size and 10 frames a
// second, as a recorder configures it.
void SetVideoStream(IWMProfile* profile, DWORD index, LONG width, LONG height) {
  ComPtr<IWMStreamConfig> stream = StreamAt(profile, index);
  // The bitrate belongs to the stream object, while size and frame rate sit in its media type, so
  // the two are set by different interfaces.
  ASSERT_EQ(stream->SetBitrate(462500), S_OK);
  std::vector<BYTE> buffer = MediaTypeOf(stream.Get());
  auto* type = reinterpret_cast<WM_MEDIA_TYPE*>(buffer.data());
  // The cast below is valid for this format type alone, so it is checked first. A failed ASSERT
  // leaves just this function, and the calling test carries on.
  ASSERT_EQ(type->formattype, FORMAT_VideoInfo);
  auto* video = reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat);
  // Frame times count units of 100 ns: 1000000 of them make 0.1 s, hence 10 frames a second.
  video->AvgTimePerFrame = 1000000;
  video->bmiHeader.biWidth = width;
  video->bmiHeader.biHeight = height;
  // The image size is computed from the header's width and height, so it has to follow both
  // assignments.
  video->bmiHeader.biSizeImage = GetBitmapSize(&video->bmiHeader);
  video->rcSource = RECT{0, 0, width, height};
  video->rcTarget = video->rcSource;
  ComPtr<IWMMediaProps> props;
  ASSERT_EQ(stream->QueryInterface(IID_IWMMediaProps, reinterpret_cast<void**>(props.ReleaseAndGetAddressOf())), S_OK);
  // This changes the stream copy, and ReconfigStream then stores the copy in the profile. The
  // writer still knows nothing of it until the caller passes the profile to
  // ConfigureFilterUsingProfile.
  ASSERT_EQ(props->SetMediaType(type), S_OK);
  ASSERT_EQ(profile->ReconfigStream(stream.Get()), S_OK);
}

TEST(AsfWriter, DefaultProfileHasAudioThenVideo) {
  ComScope com;
  auto writer = Create<IBaseFilter>(CLSID_WMAsfWriter);
  ASSERT_TRUE(writer);
  // Both pins end in 01 although the streams are numbered 1 and 2, so a pin's name does not follow
  // its stream number.
  EXPECT_EQ(PinNames(writer.Get()), (std::vector<std::wstring>{L"Audio Input 01", L"Video Input 01"}));
  ComPtr<IConfigAsfWriter> config;
  ASSERT_EQ(writer.As(&config), S_OK);
  ComPtr<IWMProfile> profile;
  ASSERT_EQ(config->GetCurrentProfile(profile.ReleaseAndGetAddressOf()), S_OK);
  DWORD count = 0;
  ASSERT_EQ(profile->GetStreamCount(&count), S_OK);
  ASSERT_EQ(count, 2u);
  // The rows are in stream index order, so row i is compared with the stream at index i, whose
  // number is i + 1.
  struct {
    const GUID* type;
    WORD number;
  } expected[] = {{&MEDIATYPE_Audio, 1}, {&MEDIATYPE_Video, 2}};
  for (DWORD i = 0; i < count; ++i) {
    ComPtr<IWMStreamConfig> stream = StreamAt(profile.Get(), i);
    GUID type;
    WORD number = 0;
    ASSERT_EQ(stream->GetStreamType(&type), S_OK);
    ASSERT_EQ(stream->GetStreamNumber(&number), S_OK);
    EXPECT_EQ(type, *expected[i].type);
    EXPECT_EQ(number, expected[i].number);
  }
  ComPtr<IWMStreamConfig> none;
  // With two streams the valid indexes are 0 and 1, so 2 is the first one past the end. An unknown
  // stream number gets a different error from a bad index.
  EXPECT_EQ(profile->GetStream(2, none.ReleaseAndGetAddressOf()), E_INVALIDARG);
  EXPECT_EQ(profile->RemoveStreamByNumber(9), NS_E_INVALID_STREAM);
}

// Walks an edit through its three levels: the stream object, the profile, and the writer. At each
// level the change must stay invisible to the next one until it is passed on.
TEST(AsfWriter, ProfileChangesTakeEffectOnlyWhenGivenBack) {
  ComScope com;
  auto writer = Create<IBaseFilter>(CLSID_WMAsfWriter);
  ComPtr<IConfigAsfWriter> config;
  ASSERT_EQ(writer.As(&config), S_OK);
  ComPtr<IWMProfile> profile;
  ASSERT_EQ(config->GetCurrentProfile(profile.ReleaseAndGetAddressOf()), S_OK);

  // A stream taken out is a copy until ReconfigStream.
  ComPtr<IWMStreamConfig> video = StreamAt(profile.Get(), 1);
  ASSERT_EQ(video->SetBitrate(123456), S_OK);
  DWORD bitrate = 0;
  // Fetches the stream anew, since the object in hand would simply report its own edited value.
  StreamAt(profile.Get(), 1)->GetBitrate(&bitrate);
  EXPECT_NE(bitrate, 123456u);
  ASSERT_EQ(profile->ReconfigStream(video.Get()), S_OK);
  StreamAt(profile.Get(), 1)->GetBitrate(&bitrate);
  EXPECT_EQ(bitrate, 123456u);

  // The writer's own profile is unchanged until it is handed back.
  ASSERT_EQ(profile->RemoveStreamByNumber(1), S_OK);
  // The profile is down to one stream here, yet the writer still shows both pins.
  EXPECT_EQ(PinNames(writer.Get()).size(), 2u);
  ASSERT_EQ(config->ConfigureFilterUsingProfile(profile.Get()), S_OK);
  EXPECT_EQ(PinNames(writer.Get()), std::vector<std::wstring>{L"Video Input 01"});
  // A second profile object is fetched because the first was edited by hand and would prove
  // nothing about the writer.
  ComPtr<IWMProfile> now;
  ASSERT_EQ(config->GetCurrentProfile(now.ReleaseAndGetAddressOf()), S_OK);
  DWORD count = 0;
  now->GetStreamCount(&count);
  EXPECT_EQ(count, 1u);

  // A profile without streams is refused and changes nothing.
  ASSERT_EQ(profile->RemoveStreamByNumber(2), S_OK);
  // Removing stream 1 did not renumber the video stream, so removing number 2 has just emptied the
  // profile.
  EXPECT_EQ(config->ConfigureFilterUsingProfile(profile.Get()), E_INVALIDARG);
  // The one pin left is the video input from the last accepted profile.
  EXPECT_EQ(PinNames(writer.Get()).size(), 1u);
  EXPECT_EQ(config->ConfigureFilterUsingProfile(nullptr), E_POINTER);
}

TEST(AsfWriter, FileSinkKeepsTheName) {
  ComScope com;
  auto writer = Create<IBaseFilter>(CLSID_WMAsfWriter);
  ComPtr<IFileSinkFilter> sink;
  ASSERT_EQ(writer.As(&sink), S_OK);
  EXPECT_EQ(sink->SetFileName(nullptr, nullptr), E_POINTER);
  // Setting the name does not open the file, so the folder need not exist yet. A bad path shows up
  // when the graph runs.
  ASSERT_EQ(sink->SetFileName(L"C:\\video\\a.asf", nullptr), S_OK);
  LPOLESTR name = nullptr;
  AM_MEDIA_TYPE type;
  ASSERT_EQ(sink->GetCurFile(&name, &type), S_OK);
  EXPECT_STREQ(name, L"C:\\video\\a.asf");
  EXPECT_EQ(type.subtype, MEDIASUBTYPE_Asf);
  // GetCurFile allocates the name with the COM task allocator and leaves it to the caller to free.
  CoTaskMemFree(name);
}

// A graph of a push source into the writer, built as a recorder builds it.
struct VideoRecording {
  // The member initialisers already create COM objects, so a test must declare its ComScope before
  // its VideoRecording. That order also destroys the recording while COM is still initialised.
  ComPtr<IGraphBuilder> graph = Create<IGraphBuilder>(CLSID_FilterGraph);
  ComPtr<ICaptureGraphBuilder2> builder = Create<ICaptureGraphBuilder2>(CLSID_CaptureGraphBuilder2);
  // Kept after building so that the tests can read the pin's frame and thread counters.
  ComPtr<TestPushSource> source;
  ComPtr<IBaseFilter> writer;
  ComPtr<IMediaControl> control;

  // The first size is that of the pushed pictures, the last two that of the recorded ones, and
  // they may differ. A frame count of -1 pushes until the graph is stopped. The steps are ordered:
  // the writer must exist before it is configured, and must have its final pins before it is
  // connected.
  HRESULT Build(const std::wstring& path, int width, int height, REFERENCE_TIME frameLength,
                int frames, LONG fileWidth, LONG fileHeight) {
    // The builder has to be given this graph first, so that the writer it creates below joins the
    // graph holding the source.
    builder->SetFiltergraph(graph.Get());
    graph.As(&control);
    source = w32::MakeComObject<TestPushSource>(width, height, frameLength, frames);
    HRESULT hr = graph->AddFilter(source.Get(), L"PushSourceVideo");
    if (FAILED(hr)) return hr;
    hr = builder->SetOutputFileName(&MEDIASUBTYPE_Asf, path.c_str(), writer.ReleaseAndGetAddressOf(), nullptr);
    if (FAILED(hr)) return hr;
    ComPtr<IConfigAsfWriter> config;
    writer.As(&config);
    ComPtr<IWMProfile> profile;
    config->GetCurrentProfile(profile.ReleaseAndGetAddressOf());
    // Drops the audio stream, which has number 1, so the video stream moves from index 1 to index
    // 0. That is why the next call passes 0.
    profile->RemoveStreamByNumber(1);
    SetVideoStream(profile.Get(), 0, fileWidth, fileHeight);
    hr = config->ConfigureFilterUsingProfile(profile.Get());
    if (FAILED(hr)) return hr;
    // The null before the writer means no filter in between: the source is rendered straight to
    // the writer's video input.
    return builder->RenderStream(nullptr, &MEDIATYPE_Video, static_cast<IBaseFilter*>(source.Get()),
                                 nullptr, writer.Get());
  }
};

// Widens char by char without decoding, so it suits ASCII paths.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

TEST(AsfWriter, RecordsVideoInRealTimeAtTheProfileSize) {
  ComScope com;
  std::string path = ck_test::MakeTempDir("asf") + "/clip.asf";
  VideoRecording rec;
  // 40 ms frames pushed as fast as the writer takes them.
  ASSERT_EQ(rec.Build(Wide(path), 64, 48, UNITS / 25, -1, 160, 120), S_OK);
  // The clock starts before Run and is read after Stop, so the elapsed time covers the whole
  // streaming period and the upper bound on frames also holds on a slow machine.
  auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(rec.control->Run(), S_OK);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  ASSERT_EQ(rec.control->Stop(), S_OK);
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // Held to real time: about 25 pictures a second, not thousands.
  EXPECT_LE(rec.source->pin()->filled.load(), static_cast<int>(elapsed * 25) + 3);
  // At exactly one second the bound above is 25 + 3 = 28 frames. This lower bound shows that the
  // stream really flowed, with room for a slow start.
  EXPECT_GE(rec.source->pin()->filled.load(), 15);

  // The file is probed after Stop, when the writer has finished it.
  ck_test::ProbedMedia media = ck_test::ProbeMedia(path);
  ASSERT_TRUE(media.ok);
  EXPECT_EQ(media.format, "asf");
  ASSERT_EQ(media.streams.size(), 1u);
  EXPECT_EQ(media.streams[0].codec, "wmv2");
  EXPECT_EQ(media.streams[0].width, 160);
  EXPECT_EQ(media.streams[0].height, 120);
  EXPECT_NEAR(media.duration, 1.0, 0.35);
}

TEST(AsfWriter, SamplesAreHeldUntilTheirTime) {
  ComScope com;
  std::string path = ck_test::MakeTempDir("asf") + "/slow.asf";
  VideoRecording rec;
  // Five frames of 200 ms: the last starts at 0.8 s.
  ASSERT_EQ(rec.Build(Wide(path), 32, 32, UNITS / 5, 5, 32, 32), S_OK);
  ComPtr<IMediaEvent> events;
  ASSERT_EQ(rec.graph.As(&events), S_OK);
  auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(rec.control->Run(), S_OK);
  LONG code = 0;
  // Completion comes from the source's own end of stream after five frames. The 5000 ms limit
  // keeps a stalled graph from hanging the test.
  EXPECT_EQ(events->WaitForCompletion(5000, &code), S_OK);
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // The frames start at 0, 0.2, 0.4, 0.6 and 0.8 s. A writer that took them at once would complete
  // almost immediately, and 0.75 leaves a little slack for timing.
  EXPECT_GE(elapsed, 0.75);
  ASSERT_EQ(rec.control->Stop(), S_OK);
  ck_test::ProbedMedia media = ck_test::ProbeMedia(path);
  ASSERT_TRUE(media.ok);
  EXPECT_NEAR(media.duration, 0.9, 0.15);  // the last frame lasts one 10 fps slot
}

TEST(AsfWriter, OddSizesBecomeEven) {
  ComScope com;
  std::string path = ck_test::MakeTempDir("asf") + "/odd.asf";
  VideoRecording rec;
  ASSERT_EQ(rec.Build(Wide(path), 33, 17, UNITS / 10, 3, 33, 17), S_OK);
  ASSERT_EQ(rec.control->Run(), S_OK);
  // Three frames of 100 ms start at 0, 0.1 and 0.2 s, so 350 ms is enough for all of them.
  std::this_thread::sleep_for(std::chrono::milliseconds(350));
  ASSERT_EQ(rec.control->Stop(), S_OK);
  ck_test::ProbedMedia media = ck_test::ProbeMedia(path);
  ASSERT_TRUE(media.ok);
  ASSERT_EQ(media.streams.size(), 1u);
  // Each odd side is rounded up by one: 33 to 34 and 17 to 18.
  EXPECT_EQ(media.streams[0].width, 34);
  EXPECT_EQ(media.streams[0].height, 18);
}

TEST(AsfWriter, MissingFolderFailsTheRunAndLeavesNoFile) {
  ComScope com;
  std::string dir = ck_test::MakeTempDir("asf");
  VideoRecording rec;
  // Building succeeds even though the folder is missing, because the path is first used when the
  // graph runs.
  ASSERT_EQ(rec.Build(Wide(dir + "/no/such/clip.asf"), 32, 32, UNITS / 10, -1, 32, 32), S_OK);
  EXPECT_EQ(rec.control->Run(), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
  OAFilterState state;
  ASSERT_EQ(rec.control->GetState(0, &state), S_OK);
  // A failed Run must not leave the graph partly started.
  EXPECT_EQ(state, State_Stopped);
  // The counters are compared with each other, not with fixed numbers, because the source may or
  // may not have started its thread before the writer failed. Any thread that did start must have
  // ended.
  EXPECT_EQ(rec.source->pin()->threadsStarted.load(), rec.source->pin()->threadsEnded.load());
}

TEST(AsfWriter, UnconnectedWriterDoesNotRun) {
  ComScope com;
  std::string path = ck_test::MakeTempDir("asf") + "/none.asf";
  auto graph = Create<IGraphBuilder>(CLSID_FilterGraph);
  auto builder = Create<ICaptureGraphBuilder2>(CLSID_CaptureGraphBuilder2);
  builder->SetFiltergraph(graph.Get());
  ComPtr<IBaseFilter> writer;
  ASSERT_EQ(builder->SetOutputFileName(&MEDIASUBTYPE_Asf, Wide(path).c_str(),
                                       writer.ReleaseAndGetAddressOf(), nullptr),
            S_OK);
  ComPtr<IMediaControl> control;
  graph.As(&control);
  // The graph holds the writer alone, with neither input connected. Run must fail before the
  // output file is created, which the next check confirms.
  EXPECT_EQ(control->Run(), VFW_E_NOT_CONNECTED);
  EXPECT_FALSE(std::ifstream(path).good());
}

// With a microphone: audio through an infinite pin tee into the audio
// input, pictures into the video input, as with the default profile.
TEST(AsfWriter, RecordsAudioAndVideoWithAMicrophone) {
  ComScope com;
  // The microphone is described before the device enumeration below, which has to find it.
  ck_test::VirtualCameraFile microphone(
      "[microphone]\nname = Desk Microphone\nrate = 16000\nchannels = 1\nbits = 16\ntone = 440\n");
  std::string path = ck_test::MakeTempDir("asf") + "/talk.asf";

  auto graph = Create<IGraphBuilder>(CLSID_FilterGraph);
  auto builder = Create<ICaptureGraphBuilder2>(CLSID_CaptureGraphBuilder2);
  ASSERT_EQ(builder->SetFiltergraph(graph.Get()), S_OK);
  ComPtr<TestPushSource> source = w32::MakeComObject<TestPushSource>(64, 48, UNITS / 10, -1);
  ASSERT_EQ(graph->AddFilter(source.Get(), L"PushSourceVideo"), S_OK);
  ComPtr<IBaseFilter> writer;
  ASSERT_EQ(builder->SetOutputFileName(&MEDIASUBTYPE_Asf, Wide(path).c_str(),
                                       writer.ReleaseAndGetAddressOf(), nullptr),
            S_OK);

  auto devices = Create<ICreateDevEnum>(CLSID_SystemDeviceEnum);
  ComPtr<IEnumMoniker> monikers;
  ASSERT_EQ(devices->CreateClassEnumerator(CLSID_AudioInputDeviceCategory,
                                           monikers.ReleaseAndGetAddressOf(), 0),
            S_OK);
  IMoniker* raw = nullptr;
  ASSERT_EQ(monikers->Next(1, &raw, nullptr), S_OK);
  ComPtr<IMoniker> moniker;
  // Attach takes over the reference that Next returned without adding another, so the smart
  // pointer's release balances it.
  moniker.Attach(raw);
  ComPtr<IBaseFilter> mic;
  ASSERT_EQ(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                  reinterpret_cast<void**>(mic.ReleaseAndGetAddressOf())),
            S_OK);
  ASSERT_EQ(graph->AddFilter(mic.Get(), L"Audio Capture"), S_OK);
  auto tee = Create<IBaseFilter>(CLSID_InfTee);
  ASSERT_EQ(graph->AddFilter(tee.Get(), L"Infinite Pin Tee"), S_OK);

  ComPtr<IConfigAsfWriter> config;
  ASSERT_EQ(writer.As(&config), S_OK);
  ComPtr<IWMProfile> profile;
  ASSERT_EQ(config->GetCurrentProfile(profile.ReleaseAndGetAddressOf()), S_OK);
  // Both streams are kept here, so video is still at index 1, unlike in VideoRecording::Build.
  SetVideoStream(profile.Get(), 1, 96, 64);
  ASSERT_EQ(config->ConfigureFilterUsingProfile(profile.Get()), S_OK);

  // The tee goes in the place of the intermediate filter, which gives the chain microphone, tee,
  // writer.
  ASSERT_EQ(builder->RenderStream(nullptr, &MEDIATYPE_Audio, mic.Get(), tee.Get(), writer.Get()), S_OK);
  ASSERT_EQ(builder->RenderStream(nullptr, &MEDIATYPE_Video, static_cast<IBaseFilter*>(source.Get()),
                                  nullptr, writer.Get()),
            S_OK);
  // The tee keeps a free output after each connection.
  EXPECT_EQ(PinNames(tee.Get()), (std::vector<std::wstring>{L"Input", L"Output1", L"Output2"}));

  ComPtr<IMediaControl> control;
  ASSERT_EQ(graph.As(&control), S_OK);
  ASSERT_EQ(control->Run(), S_OK);
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  ASSERT_EQ(control->Stop(), S_OK);

  ck_test::ProbedMedia media = ck_test::ProbeMedia(path);
  ASSERT_TRUE(media.ok);
  EXPECT_EQ(media.format, "asf");
  // Streams are looked up by kind, so the test does not depend on their order in the file.
  const ck_test::ProbedStream* audio = media.First("audio");
  const ck_test::ProbedStream* video = media.First("video");
  ASSERT_NE(audio, nullptr);
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(audio->codec, "wmav2");
  EXPECT_EQ(audio->sampleRate, 44100);  // the profile's format, not the microphone's
  EXPECT_EQ(audio->channels, 2);
  EXPECT_EQ(video->codec, "wmv2");
  EXPECT_EQ(video->width, 96);
  EXPECT_EQ(video->height, 64);
  EXPECT_NEAR(media.duration, 0.8, 0.35);
}

}  // namespace
