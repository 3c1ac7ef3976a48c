// Internal helpers for media types: an owning wrapper, matching of partial
// types, and the types a stream capability stands for.
#pragma once

#include "capture/backend.h"

#include <w32/capture/media_type.h>
#include <w32/capture/stream_config.h>

namespace w32 {
namespace capture {

// Owns one AM_MEDIA_TYPE and its format block.
class MediaType {
 public:
  MediaType();
  explicit MediaType(const AM_MEDIA_TYPE& type);
  MediaType(const MediaType& other);
  MediaType(MediaType&& other) noexcept;
  MediaType& operator=(const MediaType& other);
  MediaType& operator=(MediaType&& other) noexcept;
  ~MediaType();

  const AM_MEDIA_TYPE& get() const { return type_; }
  AM_MEDIA_TYPE* operator->() { return &type_; }
  const AM_MEDIA_TYPE* operator->() const { return &type_; }
  bool empty() const { return IsEqualGUID(type_.majortype, GUID_NULL); }

  // The video header, or null when the format block is not FORMAT_VideoInfo.
  const VIDEOINFOHEADER* video() const;

  // A new task-memory copy for a caller (DeleteMediaType frees it).
  AM_MEDIA_TYPE* CreateCopy() const;
  // Copies into caller storage (FreeMediaType frees its block).
  HRESULT CopyTo(AM_MEDIA_TYPE* target) const;

 private:
  AM_MEDIA_TYPE type_;
};

// Whether `full` fits `partial`: each GUID_NULL field of `partial` (major,
// sub and format type) matches anything; a video format block in
// `partial`, when given, must agree in width and height.
bool MediaTypeFits(const AM_MEDIA_TYPE& partial, const AM_MEDIA_TYPE& full);
// Whether a type names every field (no GUID_NULL in major or subtype).
bool MediaTypeComplete(const AM_MEDIA_TYPE& type);

// The media type a capability stands for, at frame interval `interval`
// (0: the capability's shortest).
MediaType MediaTypeForCap(const StreamCap& cap, REFERENCE_TIME interval);
// The capability record of IAMStreamConfig::GetStreamCaps.
void FillVideoConfigCaps(const StreamCap& cap, VIDEO_STREAM_CONFIG_CAPS* caps);
void FillAudioConfigCaps(const StreamCap& cap, AUDIO_STREAM_CONFIG_CAPS* caps);

// The capability among `caps` that `type` selects (same major and subtype,
// same size), or -1. `interval` receives the type's frame interval.
int FindCapForType(const std::vector<StreamCap>& caps, const AM_MEDIA_TYPE& type,
                   REFERENCE_TIME* interval);

// Bytes of one frame of an uncompressed video type (0 for MJPG).
size_t FrameBytes(const StreamCap& cap);

}  // namespace capture
}  // namespace w32
