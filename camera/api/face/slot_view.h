// What the face-tracking and liveness threads need of a started slot: the
// frame its display shows and its crop box. The session hands one to each
// thread it starts; the thread is stopped before the slot's holder goes.
#pragma once

#include <opencv2/core.hpp>

namespace mvcam {

class SlotView {
 public:
  virtual ~SlotView() = default;
  // A copy of the display's newest frame; empty when there is none.
  virtual cv::Mat DisplayFrame() = 0;
  virtual bool SetCropRect(int left, int top, int right, int bottom, int flag) = 0;
  virtual void EnableCropBox(bool on) = 0;
};

}  // namespace mvcam
