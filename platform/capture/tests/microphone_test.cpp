// Virtual microphones: listed as audio inputs, streaming PCM in 10 ms
// buffers through a capture graph.
#include "capture_test_util.h"

namespace {

using capturetest::CameraFile;
using capturetest::ComScope;
using capturetest::Create;

// Follows one microphone from the device list through binding and its capabilities to samples in a
// grabber. The camera section gives the audio category something to leave out. The microphone's
// rate, channels and bits decide the size of each buffer, and its tone decides the sample values
// checked at the end.
const char kDevices[] = R"(
[camera]
formats = YUY2 16x8
[microphone]
name = Desk Microphone
rate = 8000
channels = 1
bits = 16
tone = 1000
)";

TEST(VirtualMicrophone, IsAnAudioInputThatStreamsPcm) {
  ComScope com;
  CameraFile file(kDevices);
  auto devices = Create<ICreateDevEnum>(CLSID_SystemDeviceEnum);
  w32::ComPtr<IEnumMoniker> monikers;
  ASSERT_EQ(devices->CreateClassEnumerator(CLSID_AudioInputDeviceCategory,
                                           monikers.ReleaseAndGetAddressOf(), 0),
            S_OK);
  IMoniker* raw = nullptr;
  ASSERT_EQ(monikers->Next(1, &raw, nullptr), S_OK);
  w32::ComPtr<IMoniker> moniker;
  // Next returned a reference that is already counted; Attach takes it over without adding
  // another, so it is released once.
  moniker.Attach(raw);
  EXPECT_EQ(monikers->Next(1, &raw, nullptr), S_FALSE);  // the camera is not an audio input
  EXPECT_EQ(capturetest::ReadProperty(moniker.Get(), L"FriendlyName"), L"Desk Microphone");
  EXPECT_EQ(capturetest::ReadProperty(moniker.Get(), L"DevicePath"), L"");

  w32::ComPtr<IBaseFilter> mic;
  ASSERT_EQ(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                  reinterpret_cast<void**>(mic.ReleaseAndGetAddressOf())),
            S_OK);
  CLSID clsid;
  ASSERT_EQ(mic->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_AudioRecord);
  w32::ComPtr<IAMVideoProcAmp> procAmp;
  // Picture controls belong to cameras, and the microphone filter must not claim them.
  EXPECT_EQ(mic.As(&procAmp), E_NOINTERFACE);

  capturetest::GrabGraph g;
  ASSERT_EQ(g.Build(mic), S_OK);
  auto config = w32::ComPtr<IAMStreamConfig>();
  ASSERT_EQ(g.builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Audio, mic.Get(),
                                     IID_IAMStreamConfig,
                                     reinterpret_cast<void**>(config.ReleaseAndGetAddressOf())),
            S_OK);
  int count = 0, size = 0;
  ASSERT_EQ(config->GetNumberOfCapabilities(&count, &size), S_OK);
  // One rate, one channel count and one sample size make a single capability.
  EXPECT_EQ(count, 1);
  EXPECT_EQ(size, static_cast<int>(sizeof(AUDIO_STREAM_CONFIG_CAPS)));
  AM_MEDIA_TYPE* type = nullptr;
  AUDIO_STREAM_CONFIG_CAPS caps;
  ASSERT_EQ(config->GetStreamCaps(0, &type, reinterpret_cast<BYTE*>(&caps)), S_OK);
  EXPECT_EQ(type->subtype, MEDIASUBTYPE_PCM);
  EXPECT_EQ(reinterpret_cast<WAVEFORMATEX*>(type->pbFormat)->nSamplesPerSec, 8000u);
  EXPECT_EQ(caps.MaximumSampleFrequency, 8000u);
  DeleteMediaType(type);

  ASSERT_TRUE(SUCCEEDED(g.builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Audio, mic.Get(),
                                                g.grabberFilter.Get(), g.renderer.Get())));
  ASSERT_EQ(g.control->Run(), S_OK);
  ASSERT_TRUE(g.frames->WaitFor(2));
  g.control->Stop();
  auto frames = g.frames->frames();
  // 8000 / 100 = 80 mono samples of two bytes, 160 bytes in all.
  ASSERT_EQ(frames[0].bytes.size(), 80u * 2);  // 10 ms of 8000 samples a second
  int loudest = 0;
  for (size_t i = 0; i + 1 < frames[0].bytes.size(); i += 2) {
    // Samples are little-endian. The cast to int16_t brings back the sign: bytes 01 E0 give
    // 0xE001, which is -8191 and not 57345.
    int sample = static_cast<int16_t>(frames[0].bytes[i] | (frames[0].bytes[i + 1] << 8));
    loudest = std::max(loudest, std::abs(sample));
  }
  // 32767 / 4 is about 8191. At 8000 samples a second a 1000 Hz tone has 8 samples a period, so
  // the 80 samples hold ten whole periods and meet the peaks.
  EXPECT_NEAR(loudest, 8191, 200);  // a quarter of full scale
  EXPECT_NEAR(frames[1].time - frames[0].time, 0.01, 1e-9);
}

}  // namespace
