// Whether a memory-transfer strip may be written as the source describes it.
#pragma once

#include "twain_types.h"

#include <cstdint>

namespace velmora {

// The strip's rows must lie inside the buffer the library lent
// (`bufferLength` bytes) and inside the length the source reports, each row
// must hold the image's `nBytePerRow` bytes, and the image must have rows.
inline bool StripIsSound(const TW_IMAGEMEMXFER& strip, TW_UINT32 bufferLength, int32_t nBytePerRow,
                         int32_t imageLength) {
  if (imageLength <= 0 || nBytePerRow <= 0) return false;
  if (static_cast<TW_UINT32>(nBytePerRow) > strip.BytesPerRow) return false;
  uint64_t bytes = static_cast<uint64_t>(strip.Rows) * strip.BytesPerRow;
  return bytes <= bufferLength && bytes <= strip.Memory.Length;
}

}  // namespace velmora
