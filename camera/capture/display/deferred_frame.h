// A frame the preview showed from a reduced decode: kept compressed, with
// the cut and turn the drawing worker gave it, until something asks for it
// whole (a capture, the cut images, a recording). Decoding it then gives
// the pixels a whole decode in the conversion worker would have given.
#pragma once

#include "imaging/files/jpeg_frame.h"

#include <w32/types.h>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace mvcam {

struct CompressedFrame {
  std::vector<BYTE> jpeg;
  uint64_t maxPixels = kJpegPixelCap;  // the most pixels its header may declare
};

// The conversion worker's copies of compressed frames, used again once
// nobody else holds them (the window drops the one it kept when the next
// frame comes).
class CompressedFramePool {
 public:
  // A frame nobody but the pool refers to; null when none can be had.
  std::shared_ptr<CompressedFrame> Take();

 private:
  std::array<std::shared_ptr<CompressedFrame>, 3> frames_;
};

struct DeferredFrame {
  std::shared_ptr<const CompressedFrame> compressed;  // null: no frame waits
  cv::Rect inside;  // the part inside the margins, in the whole frame's pixels
  int turn = 0;     // 0, 90, 180 or 270 degrees
};

// The deferred frame decoded whole, cut and turned; empty when it does not
// decode or is smaller than its cut.
cv::Mat DecodeDeferredFrame(const DeferredFrame& frame);

}  // namespace mvcam
