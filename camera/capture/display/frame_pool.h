// Picture buffers the drawing worker hands on again and again. A fresh
// 5 MP buffer for every frame costs as much as the copy into it (the pages
// are faulted in and cleared each time), so a buffer nobody else holds
// any more is written over instead.
#pragma once

#include <opencv2/core/mat.hpp>

#include <array>

namespace mvcam {

class FramePool {
 public:
  // A rows x cols picture of `type` that no one but the pool refers to;
  // its pixels are left as they were. Only the thread that owns the pool
  // calls this; other threads may keep and drop what it handed out.
  cv::Mat Take(int rows, int cols, int type);

 private:
  // The window keeps one picture as its newest frame while the next one
  // is filled, so two would do; the third covers a reader that keeps one
  // a little longer.
  std::array<cv::Mat, 3> buffers_;
};

}  // namespace mvcam
