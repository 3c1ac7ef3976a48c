// IGrabData: the second interface of the frame sources that keep their
// own current frame (the TCP frame server and the outside streamer).
#pragma once

#include <opencv2/core/mat.hpp>

#include <cstdint>

namespace mvcam {
class CBGR24Data;
}

class IGrabData {
 public:
  // Copies the current frame, rows in reverse order, into `receiver`;
  // false when there is none.
  virtual bool PushFrame(mvcam::CBGR24Data* receiver);
  // A copy of the current frame taken under the source's lock.
  virtual cv::Mat GetCurrentFrame();
  // No source implements these two.
  virtual bool Reserved2(int32_t a, int32_t b, int32_t c, int32_t d);
  virtual bool Reserved3(int32_t a, int32_t b, int32_t c, int32_t d);

 protected:
  IGrabData() = default;
  ~IGrabData() = default;  // sources are deleted as CVideoBaseClass
};
