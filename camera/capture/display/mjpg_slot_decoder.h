// Decodes MJPG frames straight into an output slot as 24-bit BGR, at the
// size the JPEG header gives. One decoder per thread.
#pragma once

#include "capture/handoff/frame_slot.h"
#include "imaging/files/jpeg_frame.h"

#include <cstddef>
#include <cstdint>

namespace mvcam {

class MjpgSlotDecoder {
 public:
  MjpgSlotDecoder();
  ~MjpgSlotDecoder();
  MjpgSlotDecoder(const MjpgSlotDecoder&) = delete;
  MjpgSlotDecoder& operator=(const MjpgSlotDecoder&) = delete;

  // True when the frame was decoded into `out` and published there. A
  // damaged stream the decoder gets past still counts; data that is no
  // JPEG, CMYK pictures and a buffer that cannot be had do not (the slot
  // then keeps its state), nor a header declaring more than `maxPixels`
  // pixels, which is refused before anything is allocated.
  bool Decode(const BYTE* jpeg, size_t length, FrameSlot& out, uint64_t maxPixels = kJpegPixelCap);

 private:
  void* handle_;
};

}  // namespace mvcam
