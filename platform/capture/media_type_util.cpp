/*
 * Owns media types and translates between them and stream capabilities. MediaType keeps one struct
 * with its format block and relies on CopyMediaType and FreeMediaType, with an all-zero struct as
 * its empty state. MediaTypeForCap builds a full type from a capability, and FindCapForType goes
 * the other way, from a type to a capability's index. LayoutOf supplies the bits per pixel behind
 * the sizes and bit rates, so these agree with each other.
 */
#include "capture/media_type_util.h"

#include <w32/com/runtime.h>

#include <cstring>
#include <utility>

namespace w32 {
namespace capture {

MediaType::MediaType() { std::memset(&type_, 0, sizeof type_); }

MediaType::MediaType(const AM_MEDIA_TYPE& type) : MediaType() {
  // When memory runs out, CopyMediaType has already copied the GUIDs. Zeroing again makes empty()
  // report the failure, which a constructor has no other way to return here.
  if (FAILED(CopyMediaType(&type_, &type))) std::memset(&type_, 0, sizeof type_);
}

MediaType::MediaType(const MediaType& other) : MediaType(other.type_) {}

MediaType::MediaType(MediaType&& other) noexcept : type_(other.type_) {
  // Ownership moves with the pointers; without the reset both destructors would free the same
  // block.
  std::memset(&other.type_, 0, sizeof other.type_);
}

MediaType& MediaType::operator=(const MediaType& other) {
  // Copies into a temporary and then moves from it. If that copy fails, this object ends up empty
  // and does not keep its old type.
  if (this != &other) *this = MediaType(other);
  return *this;
}

MediaType& MediaType::operator=(MediaType&& other) noexcept {
  if (this != &other) {
    FreeMediaType(type_);
    type_ = other.type_;
    std::memset(&other.type_, 0, sizeof other.type_);
  }
  return *this;
}

MediaType::~MediaType() { FreeMediaType(type_); }

const VIDEOINFOHEADER* MediaType::video() const {
  // The size is checked as well as the GUID, since a shorter block would be read past its end.
  if (!IsEqualGUID(type_.formattype, FORMAT_VideoInfo) || !type_.pbFormat ||
      type_.cbFormat < sizeof(VIDEOINFOHEADER))
    return nullptr;
  return reinterpret_cast<const VIDEOINFOHEADER*>(type_.pbFormat);
}

AM_MEDIA_TYPE* MediaType::CreateCopy() const { return CreateMediaType(&type_); }

HRESULT MediaType::CopyTo(AM_MEDIA_TYPE* target) const { return CopyMediaType(target, &type_); }

bool MediaTypeFits(const AM_MEDIA_TYPE& partial, const AM_MEDIA_TYPE& full) {
  auto fits = [](const GUID& want, const GUID& have) {
    return IsEqualGUID(want, GUID_NULL) || IsEqualGUID(want, have);
  };
  if (!fits(partial.majortype, full.majortype) || !fits(partial.subtype, full.subtype) ||
      !fits(partial.formattype, full.formattype))
    return false;
  // Sizes are compared only when both blocks are large enough; otherwise matching GUIDs suffice.
  // The full type needs no format check of its own, as the test above already made it equal to
  // FORMAT_VideoInfo. For example, a partial type of 640x480 rejects a full one of 1280x720.
  if (IsEqualGUID(partial.formattype, FORMAT_VideoInfo) && partial.pbFormat &&
      partial.cbFormat >= sizeof(VIDEOINFOHEADER) && full.pbFormat &&
      full.cbFormat >= sizeof(VIDEOINFOHEADER)) {
    auto* want = reinterpret_cast<const VIDEOINFOHEADER*>(partial.pbFormat);
    auto* have = reinterpret_cast<const VIDEOINFOHEADER*>(full.pbFormat);
    if (want->bmiHeader.biWidth != have->bmiHeader.biWidth ||
        want->bmiHeader.biHeight != have->bmiHeader.biHeight)
      return false;
  }
  return true;
}

// The format type is not looked at, so PinBase::ConnectLocked tests it separately before it takes
// a type as final.
bool MediaTypeComplete(const AM_MEDIA_TYPE& type) {
  return !IsEqualGUID(type.majortype, GUID_NULL) && !IsEqualGUID(type.subtype, GUID_NULL);
}

namespace {

struct VideoLayout {
  WORD bitCount;
  DWORD compression;
  bool compressed;
};

VideoLayout LayoutOf(const GUID& subtype) {
  if (IsEqualGUID(subtype, MEDIASUBTYPE_RGB24)) return {24, BI_RGB, false};
  if (IsEqualGUID(subtype, MEDIASUBTYPE_RGB32)) return {32, BI_RGB, false};
  // A FOURCC subtype carries its code in Data1, which is also the value biCompression expects.
  if (IsEqualGUID(subtype, MEDIASUBTYPE_YUY2)) return {16, subtype.Data1, false};
  // MJPG and other compressed FOURCC types: the frame is at most 24 bits a pixel.
  return {24, subtype.Data1, true};
}

}  // namespace

size_t FrameBytes(const StreamCap& cap) {
  VideoLayout layout = LayoutOf(cap.subtype);
  if (layout.compressed) return 0;
  // The cast comes first so that the product is formed in size_t. A 640x480 YUY2 frame gives 640 *
  // 480 * 16 / 8 = 614400 bytes.
  return static_cast<size_t>(cap.width) * cap.height * layout.bitCount / 8;
}

MediaType MediaTypeForCap(const StreamCap& cap, REFERENCE_TIME interval) {
  MediaType result;
  AM_MEDIA_TYPE* type = result.operator->();
  type->majortype = cap.majortype;
  type->subtype = cap.subtype;
  if (IsEqualGUID(cap.majortype, MEDIATYPE_Audio)) {
    auto* wave = static_cast<WAVEFORMATEX*>(CoTaskMemAlloc(sizeof(WAVEFORMATEX)));
    // An empty MediaType stands for failure, so callers can test empty(). The format block is
    // attached to the result only once it is filled in.
    if (!wave) return MediaType();
    std::memset(wave, 0, sizeof *wave);
    wave->wFormatTag = WAVE_FORMAT_PCM;
    wave->nChannels = cap.channels;
    wave->nSamplesPerSec = cap.samplesPerSec;
    wave->wBitsPerSample = cap.bitsPerSample;
    // Bytes for one sample across the channels: 2 channels of 16 bits give 4, and at 48000 samples
    // a second the next line gives 192000 bytes a second.
    wave->nBlockAlign = static_cast<WORD>(cap.channels * cap.bitsPerSample / 8);
    wave->nAvgBytesPerSec = wave->nBlockAlign * cap.samplesPerSec;
    type->bFixedSizeSamples = TRUE;
    type->lSampleSize = wave->nBlockAlign;
    type->formattype = FORMAT_WaveFormatEx;
    type->cbFormat = sizeof(WAVEFORMATEX);
    type->pbFormat = reinterpret_cast<BYTE*>(wave);
    return result;
  }
  auto* info = static_cast<VIDEOINFOHEADER*>(CoTaskMemAlloc(sizeof(VIDEOINFOHEADER)));
  if (!info) return MediaType();
  std::memset(info, 0, sizeof *info);
  VideoLayout layout = LayoutOf(cap.subtype);
  // Zero or a negative value selects the capability's shortest interval, that is, its highest
  // frame rate.
  if (interval <= 0) interval = cap.minInterval;
  info->AvgTimePerFrame = interval;
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = cap.width;
  info->bmiHeader.biHeight = cap.height;
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = layout.bitCount;
  info->bmiHeader.biCompression = layout.compression;
  // Exact for uncompressed types and an upper bound for compressed ones, for which FrameBytes
  // answers 0 instead.
  info->bmiHeader.biSizeImage =
      static_cast<DWORD>(static_cast<size_t>(cap.width) * cap.height * layout.bitCount / 8);
  // Guards the division, as minInterval may itself be 0. Intervals count 100 ns units: 640x480
  // RGB24 has 921600 bytes a frame, and at 333333 this comes to about 221 million bits a second.
  if (interval > 0)
    info->dwBitRate = static_cast<DWORD>(
        static_cast<double>(info->bmiHeader.biSizeImage) * 8 * UNITS / interval);
  type->bFixedSizeSamples = layout.compressed ? FALSE : TRUE;
  type->bTemporalCompression = FALSE;
  type->lSampleSize = info->bmiHeader.biSizeImage;
  type->formattype = FORMAT_VideoInfo;
  type->cbFormat = sizeof(VIDEOINFOHEADER);
  type->pbFormat = reinterpret_cast<BYTE*>(info);
  return result;
}

// A capability stands for a single frame size, so the input, cropping and output ranges all
// collapse to it; only the frame interval has a real range.
void FillVideoConfigCaps(const StreamCap& cap, VIDEO_STREAM_CONFIG_CAPS* caps) {
  std::memset(caps, 0, sizeof *caps);
  caps->guid = FORMAT_VideoInfo;
  caps->InputSize = {cap.width, cap.height};
  caps->MinCroppingSize = {cap.width, cap.height};
  caps->MaxCroppingSize = {cap.width, cap.height};
  caps->CropGranularityX = 1;
  caps->CropGranularityY = 1;
  caps->CropAlignX = 1;
  caps->CropAlignY = 1;
  caps->MinOutputSize = {cap.width, cap.height};
  caps->MaxOutputSize = {cap.width, cap.height};
  caps->OutputGranularityX = 1;
  caps->OutputGranularityY = 1;
  caps->MinFrameInterval = cap.minInterval;
  caps->MaxFrameInterval = cap.maxInterval;
  double bits = static_cast<double>(cap.width) * cap.height * LayoutOf(cap.subtype).bitCount;
  // The longest interval gives the lowest rate, and the shortest one below gives the highest. An
  // interval of 0 leaves the field at 0.
  if (cap.maxInterval > 0) caps->MinBitsPerSecond = static_cast<LONG>(bits * UNITS / cap.maxInterval);
  if (cap.minInterval > 0) {
    double most = bits * UNITS / cap.minInterval;
    // The field is a signed 32-bit LONG. 1920x1080 at 32 bits and an interval of 166666 needs
    // about 3.98 billion bits a second, so it is capped.
    caps->MaxBitsPerSecond = most > 2147483647.0 ? 2147483647 : static_cast<LONG>(most);
  }
}

void FillAudioConfigCaps(const StreamCap& cap, AUDIO_STREAM_CONFIG_CAPS* caps) {
  std::memset(caps, 0, sizeof *caps);
  caps->guid = MEDIATYPE_Audio;
  // Minimum and maximum are equal because a capability names one exact audio format.
  caps->MinimumChannels = caps->MaximumChannels = cap.channels;
  caps->ChannelsGranularity = 1;
  caps->MinimumBitsPerSample = caps->MaximumBitsPerSample = cap.bitsPerSample;
  caps->BitsPerSampleGranularity = 8;
  caps->MinimumSampleFrequency = caps->MaximumSampleFrequency = cap.samplesPerSec;
  caps->SampleFrequencyGranularity = 1;
}

int FindCapForType(const std::vector<StreamCap>& caps, const AM_MEDIA_TYPE& type,
                   REFERENCE_TIME* interval) {
  *interval = 0;
  // Any major type other than audio is treated as video and must bring a FORMAT_VideoInfo block.
  // The interval stays 0 for audio, and for video it is set even when no capability matches in the
  // end.
  const bool audio = IsEqualGUID(type.majortype, MEDIATYPE_Audio);
  const VIDEOINFOHEADER* info = nullptr;
  const WAVEFORMATEX* wave = nullptr;
  if (!audio) {
    if (!IsEqualGUID(type.formattype, FORMAT_VideoInfo) || !type.pbFormat ||
        type.cbFormat < sizeof(VIDEOINFOHEADER))
      return -1;
    info = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
    *interval = info->AvgTimePerFrame;
  } else {
    if (!IsEqualGUID(type.formattype, FORMAT_WaveFormatEx) || !type.pbFormat ||
        type.cbFormat < sizeof(WAVEFORMATEX))
      return -1;
    wave = reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
  }
  for (size_t i = 0; i < caps.size(); ++i) {
    const StreamCap& cap = caps[i];
    if (!IsEqualGUID(cap.majortype, type.majortype) || !IsEqualGUID(cap.subtype, type.subtype))
      continue;
    if (info) {
      // A negative height marks a top-down image of the same size, so -480 matches a capability of
      // 480.
      LONG height = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight
                                                 : info->bmiHeader.biHeight;
      // The first match wins, so the order of the list decides between capabilities of equal size
      // and subtype. The interval is not checked against the capability's range.
      if (cap.width == info->bmiHeader.biWidth && cap.height == height) return static_cast<int>(i);
    } else if (cap.samplesPerSec == wave->nSamplesPerSec && cap.channels == wave->nChannels &&
               cap.bitsPerSample == wave->wBitsPerSample) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

}  // namespace capture
}  // namespace w32
