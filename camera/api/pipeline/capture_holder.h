// What a capture asks of a started slot's device holder: the frame to work
// on, the display's crop box and the frame source's capture size.
#pragma once

#include <w32/types.h>

#include <opencv2/core.hpp>

#include <cstdint>

namespace mvcam {

class CaptureHolder {
 public:
  virtual ~CaptureHolder() = default;
  // A copy of the display's newest frame; empty when there is none.
  virtual cv::Mat GetDisplayFrame() = 0;
  // A frame from the source's still output; empty when there is none.
  virtual cv::Mat GetSourceFrame() = 0;
  // The display's frame with the sub-image box and watermark drawn in.
  virtual cv::Mat GetComposedFrame() = 0;
  // Clears `box`, then the display's crop box (frame pixels); false
  // without a display.
  virtual bool GetCropRect(RECT& box) = 0;
  // The frame source's capture size (the source is created when missing).
  virtual void GetResolution(int32_t& width, int32_t& height) = 0;
};

}  // namespace mvcam
