// Stream configuration of a capture pin: the formats it can deliver and
// the one it delivers.
#pragma once

#include <w32/capture/media_type.h>
#include <w32/com/unknown.h>

W32_DEFINE_GUID(IID_IAMStreamConfig, 0xC6E13340, 0x30AC, 0x11d0, 0xA1, 0x8C, 0x00, 0xA0, 0xC9,
                0x11, 0x89, 0x56);

// The capability record of an audio pin.
struct AUDIO_STREAM_CONFIG_CAPS {
  GUID guid;  // MEDIATYPE_Audio
  ULONG MinimumChannels;
  ULONG MaximumChannels;
  ULONG ChannelsGranularity;
  ULONG MinimumBitsPerSample;
  ULONG MaximumBitsPerSample;
  ULONG BitsPerSampleGranularity;
  ULONG MinimumSampleFrequency;
  ULONG MaximumSampleFrequency;
  ULONG SampleFrequencyGranularity;
};
static_assert(sizeof(AUDIO_STREAM_CONFIG_CAPS) == 52, "AUDIO_STREAM_CONFIG_CAPS layout");

struct IAMStreamConfig : IUnknown {
  // Sets the format of the next connection and stream. The type must match
  // one capability's subtype and size; its AvgTimePerFrame (0: the
  // device's own rate) must lie within that capability's frame intervals.
  // On a connected pin the connection is remade with the new type while the
  // filter is stopped (VFW_E_NOT_STOPPED otherwise).
  STDMETHOD(SetFormat)(AM_MEDIA_TYPE* type) PURE;
  // The format in use (the last one set, else the first capability), as a
  // new type the caller frees with DeleteMediaType.
  STDMETHOD(GetFormat)(AM_MEDIA_TYPE** type) PURE;
  // `size` receives the size of one caps record: VIDEO_STREAM_CONFIG_CAPS,
  // or AUDIO_STREAM_CONFIG_CAPS on an audio pin.
  STDMETHOD(GetNumberOfCapabilities)(int* count, int* size) PURE;
  // Capability `index`: a new type (free with DeleteMediaType) and its caps
  // record in `caps`. S_FALSE past the last one.
  STDMETHOD(GetStreamCaps)(int index, AM_MEDIA_TYPE** type, BYTE* caps) PURE;

 protected:
  ~IAMStreamConfig() = default;
};

W32_DECLARE_IID(IAMStreamConfig, IID_IAMStreamConfig);
