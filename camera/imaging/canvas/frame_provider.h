// What the canvas can pull a frame from (message 1124). Nothing in the
// library attaches one; a caller may.
#pragma once

#include <opencv2/core.hpp>

namespace mvcam {

class IFrameProvider {
 public:
  virtual ~IFrameProvider() = default;
  // Fills `frame` with the newest frame; false when there is none.
  virtual bool PullFrame(cv::Mat& frame) = 0;
};

}  // namespace mvcam
