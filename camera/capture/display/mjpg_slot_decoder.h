// Decodes MJPG frames straight into an output slot as 24-bit BGR, at the
// size the JPEG header gives or reduced by 2, 4 or 8 while decoding (what
// a small view needs costs a fraction of the whole decode). One decoder
// per thread.
#pragma once

#include "capture/handoff/frame_slot.h"
#include "imaging/files/jpeg_frame.h"

#include <opencv2/core/mat.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace mvcam {

// What a decode into a slot gave: the frame's own size (the JPEG header's)
// and the reduction it was decoded at; the slot holds the picture of
// width / reduction x height / reduction pixels, sides rounded up.
struct MjpgFrameSize {
  int width = 0;
  int height = 0;
  int reduction = 1;
};

class MjpgSlotDecoder {
 public:
  // The reduction (1, 2, 4 or 8) to decode a frame of the header's width
  // and height at.
  using ReductionChoice = std::function<int(int width, int height)>;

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

  // As Decode, reduced as `choose` says (whole without it), into the slot's
  // buffer without publishing: the caller publishes once it has recorded
  // what the frame stands for.
  bool DecodeInto(const BYTE* jpeg, size_t length, FrameSlot& out, uint64_t maxPixels,
                  const ReductionChoice& choose, MjpgFrameSize* size);

  // The whole frame in a new picture, the pixels Decode gives (a large one
  // decoded in bands on a few threads); empty when it does not decode.
  cv::Mat DecodeWhole(const BYTE* jpeg, size_t length, uint64_t maxPixels = kJpegPixelCap);

 private:
  void* handle_;
};

}  // namespace mvcam
