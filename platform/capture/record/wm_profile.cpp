/*
 * Keeps an ordered list of stream configurations, addressed by position or by stream number.
 * Configurations are copied on the way in and cloned on the way out through the interface, so
 * editing one obtained from GetStream changes nothing until it is handed to ReconfigStream.
 * CreateNewStream likewise only prepares a configuration, which joins the profile through
 * AddStream. Foreign profiles and streams are read solely through their COM interfaces, while
 * Clone copies the fields directly.
 */
#include "capture/record/wm_profile.h"

#include "capture/record/wm_text.h"

#include <w32/capture/video_info.h>

namespace w32 {
namespace capture {

namespace {

constexpr DWORD kDefaultAudioBitrate = 64000;
constexpr DWORD kDefaultVideoBitrate = 300000;
constexpr LONG kDefaultVideoWidth = 320;
constexpr LONG kDefaultVideoHeight = 240;
// UNITS is one second in 100 ns steps, so this is 1000000, a tenth of a second.
constexpr REFERENCE_TIME kDefaultFrameTime = UNITS / 10;

// The texts are taken by value because the setters want writable WCHAR pointers. The setters'
// results are not looked at, so callers must pass a number from 1 to 63 and a type whose major
// type equals majortype.
ComPtr<WmStreamConfig> DefaultStream(REFGUID majortype, WORD number, std::wstring name,
                                     std::wstring connection, DWORD bitrate,
                                     const MediaType& type) {
  ComPtr<WmStreamConfig> stream = MakeComObject<WmStreamConfig>(majortype);
  stream->SetStreamNumber(number);
  stream->SetStreamName(name.data());
  stream->SetConnectionName(connection.data());
  stream->SetBitrate(bitrate);
  // SetMediaType takes a non-const pointer but does not write through it.
  stream->SetMediaType(const_cast<AM_MEDIA_TYPE*>(&type.get()));
  return stream;
}

}  // namespace

MediaType DefaultAudioStreamType() {
  WAVEFORMATEX wave{};
  wave.wFormatTag = 0x0161;  // Windows Media Audio 2
  wave.nChannels = 2;
  wave.nSamplesPerSec = 44100;
  // Bits to bytes: 64000 / 8 = 8000 bytes a second.
  wave.nAvgBytesPerSec = kDefaultAudioBitrate / 8;
  wave.nBlockAlign = 2973;
  wave.wBitsPerSample = 16;
  AM_MEDIA_TYPE type{};
  type.majortype = MEDIATYPE_Audio;
  type.subtype = WMMEDIASUBTYPE_WMAudioV8;
  type.bFixedSizeSamples = TRUE;
  type.lSampleSize = wave.nBlockAlign;
  type.formattype = FORMAT_WaveFormatEx;
  type.cbFormat = sizeof wave;
  type.pbFormat = reinterpret_cast<BYTE*>(&wave);
  return MediaType(type);
}

MediaType DefaultVideoStreamType() {
  VIDEOINFOHEADER video{};
  video.rcSource = RECT{0, 0, kDefaultVideoWidth, kDefaultVideoHeight};
  video.rcTarget = video.rcSource;
  video.dwBitRate = kDefaultVideoBitrate;
  video.AvgTimePerFrame = kDefaultFrameTime;
  BITMAPINFOHEADER& h = video.bmiHeader;
  h.biSize = sizeof h;
  h.biWidth = kDefaultVideoWidth;
  h.biHeight = kDefaultVideoHeight;
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biCompression = 0x32564D57;  // 'WMV2'
  // The size of the picture unpacked at 24 bits: 320 * 3 * 240 = 230400 bytes.
  h.biSizeImage = DIBSIZE(h);
  AM_MEDIA_TYPE type{};
  type.majortype = MEDIATYPE_Video;
  type.subtype = WMMEDIASUBTYPE_WMV2;
  // Compressed pictures may depend on earlier ones and vary in length, so the fixed sample size
  // stays unset, unlike in the audio type.
  type.bTemporalCompression = TRUE;
  type.formattype = FORMAT_VideoInfo;
  type.cbFormat = sizeof video;
  type.pbFormat = reinterpret_cast<BYTE*>(&video);
  return MediaType(type);
}

ComPtr<WmProfile> WmProfile::MakeDefault() {
  ComPtr<WmProfile> profile = MakeComObject<WmProfile>();
  profile->name_ = L"Audio and video";
  profile->description_ = L"Windows Media Audio 2 and Windows Media Video 8";

  profile->streams_.push_back(DefaultStream(MEDIATYPE_Audio, 1, L"Audio Stream", L"Audio",
                                            kDefaultAudioBitrate, DefaultAudioStreamType()));
  profile->streams_.push_back(DefaultStream(MEDIATYPE_Video, 2, L"Video Stream", L"Video",
                                            kDefaultVideoBitrate, DefaultVideoStreamType()));
  return profile;
}

// A stream that cannot be read fails the whole copy, since a profile lacking one would be a
// different profile. An unreadable name or description is merely left empty.
ComPtr<WmProfile> WmProfile::CopyOf(IWMProfile* profile) {
  if (!profile) return nullptr;
  ComPtr<WmProfile> copy = MakeComObject<WmProfile>();
  DWORD count = 0;
  if (FAILED(profile->GetStreamCount(&count))) return nullptr;
  for (DWORD i = 0; i < count; ++i) {
    ComPtr<IWMStreamConfig> stream;
    if (FAILED(profile->GetStream(i, stream.ReleaseAndGetAddressOf()))) return nullptr;
    ComPtr<WmStreamConfig> streamCopy = WmStreamConfig::CopyOf(stream.Get());
    if (!streamCopy) return nullptr;
    copy->streams_.push_back(streamCopy);
  }
  DWORD length = 0;
  if (SUCCEEDED(profile->GetName(nullptr, &length)) && length > 0) {
    std::wstring text(length, L'\0');
    // The length counts the terminator, so "Audio" needs 6 characters; assigning from c_str()
    // drops it and keeps 5.
    if (SUCCEEDED(profile->GetName(&text[0], &length))) copy->name_ = text.c_str();
  }
  length = 0;
  if (SUCCEEDED(profile->GetDescription(nullptr, &length)) && length > 0) {
    std::wstring text(length, L'\0');
    if (SUCCEEDED(profile->GetDescription(&text[0], &length))) copy->description_ = text.c_str();
  }
  return copy;
}

ComPtr<WmProfile> WmProfile::Clone() const {
  ComPtr<WmProfile> copy = MakeComObject<WmProfile>();
  copy->name_ = name_;
  copy->description_ = description_;
  // Each stream is cloned as well; sharing the pointers would let a change to one profile's stream
  // show in the other.
  for (const ComPtr<WmStreamConfig>& stream : streams_) copy->streams_.push_back(stream->Clone());
  return copy;
}

// Gives the position of the first stream with this number, or -1. A position holds only until a
// stream is removed; the number stays with its stream.
int WmProfile::IndexOfNumber(WORD number) const {
  for (size_t i = 0; i < streams_.size(); ++i)
    if (streams_[i]->number() == number) return static_cast<int>(i);
  return -1;
}

STDMETHODIMP WmProfile::GetName(WCHAR* name, DWORD* length) { return CopyWmText(name_, name, length); }

STDMETHODIMP WmProfile::SetName(const WCHAR* name) {
  if (!name) return E_POINTER;
  name_ = name;
  return S_OK;
}

STDMETHODIMP WmProfile::GetDescription(WCHAR* text, DWORD* length) {
  return CopyWmText(description_, text, length);
}

STDMETHODIMP WmProfile::SetDescription(const WCHAR* text) {
  if (!text) return E_POINTER;
  description_ = text;
  return S_OK;
}

STDMETHODIMP WmProfile::GetStreamCount(DWORD* count) {
  if (!count) return E_POINTER;
  *count = static_cast<DWORD>(streams_.size());
  return S_OK;
}

STDMETHODIMP WmProfile::GetStream(DWORD index, IWMStreamConfig** config) {
  if (!config) return E_POINTER;
  *config = nullptr;
  // Positions count from 0, unlike stream numbers, and a bad one has its own error code.
  if (index >= streams_.size()) return E_INVALIDARG;
  *config = streams_[index]->Clone().Detach();
  return S_OK;
}

STDMETHODIMP WmProfile::GetStreamByNumber(WORD number, IWMStreamConfig** config) {
  if (!config) return E_POINTER;
  *config = nullptr;
  int index = IndexOfNumber(number);
  // An unknown number leaves *config null, as set above.
  if (index < 0) return NS_E_INVALID_STREAM;
  *config = streams_[static_cast<size_t>(index)]->Clone().Detach();
  return S_OK;
}

STDMETHODIMP WmProfile::RemoveStream(IWMStreamConfig* config) {
  if (!config) return E_POINTER;
  WORD number = 0;
  HRESULT hr = config->GetStreamNumber(&number);
  if (FAILED(hr)) return hr;
  // Only the number of the given configuration matters; its other settings need not match the
  // stream removed.
  return RemoveStreamByNumber(number);
}

STDMETHODIMP WmProfile::RemoveStreamByNumber(WORD number) {
  int index = IndexOfNumber(number);
  if (index < 0) return NS_E_INVALID_STREAM;
  // Later streams move down one position: after removing number 2 from 1, 2, 3, number 3 is at
  // index 1. A caller removing while counting by index must allow for this.
  streams_.erase(streams_.begin() + index);
  return S_OK;
}

STDMETHODIMP WmProfile::AddStream(IWMStreamConfig* config) {
  if (!config) return E_POINTER;
  // Copied before the checks, so the number tested is the number stored, and later changes by the
  // caller do not reach the profile.
  ComPtr<WmStreamConfig> copy = WmStreamConfig::CopyOf(config);
  if (!copy) return E_INVALIDARG;
  // A configuration whose number was never set carries 0 and is refused here, as is a number
  // already in use.
  if (copy->number() < 1 || copy->number() > 63 || IndexOfNumber(copy->number()) >= 0)
    return NS_E_INVALID_STREAM;
  streams_.push_back(copy);
  return S_OK;
}

STDMETHODIMP WmProfile::ReconfigStream(IWMStreamConfig* config) {
  if (!config) return E_POINTER;
  ComPtr<WmStreamConfig> copy = WmStreamConfig::CopyOf(config);
  if (!copy) return E_INVALIDARG;
  int index = IndexOfNumber(copy->number());
  if (index < 0) return NS_E_INVALID_STREAM;
  // The replacement keeps the old position in the list. Since the match is by number, a stream
  // cannot be renumbered this way.
  streams_[static_cast<size_t>(index)] = copy;
  return S_OK;
}

STDMETHODIMP WmProfile::CreateNewStream(REFGUID type, IWMStreamConfig** config) {
  if (!config) return E_POINTER;
  *config = nullptr;
  bool audio = IsEqualGUID(type, MEDIATYPE_Audio);
  if (!audio && !IsEqualGUID(type, MEDIATYPE_Video)) return E_INVALIDARG;
  // Takes the lowest free number: with 1 and 3 in use it is 2. Nothing is reserved, so two calls
  // with no AddStream between them give the same number.
  WORD number = 1;
  while (number <= 63 && IndexOfNumber(number) >= 0) ++number;
  // All 63 numbers are in use.
  if (number > 63) return E_FAIL;
  ComPtr<WmStreamConfig> stream = MakeComObject<WmStreamConfig>(type);
  stream->SetStreamNumber(number);
  // Must match the major type the stream was made with, or SetMediaType would refuse it. Names are
  // left empty for the caller to set.
  MediaType mediaType = audio ? DefaultAudioStreamType() : DefaultVideoStreamType();
  stream->SetMediaType(const_cast<AM_MEDIA_TYPE*>(&mediaType.get()));
  stream->SetBitrate(audio ? kDefaultAudioBitrate : kDefaultVideoBitrate);
  *config = stream.Detach();
  return S_OK;
}

}  // namespace capture
}  // namespace w32
