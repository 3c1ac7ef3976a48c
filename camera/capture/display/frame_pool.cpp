#include "capture/display/frame_pool.h"

namespace mvcam {

namespace {

// Read atomically: the window's thread may drop its reference at any time,
// and a count of 1 seen here means that drop is complete. No other thread
// can add a reference to a buffer only the pool holds.
bool HeldElsewhere(const cv::Mat& m) { return m.u && __atomic_load_n(&m.u->refcount, __ATOMIC_ACQUIRE) > 1; }

}  // namespace

cv::Mat FramePool::Take(int rows, int cols, int type) {
  for (cv::Mat& buffer : buffers_) {
    if (buffer.empty() || HeldElsewhere(buffer)) continue;
    if (buffer.rows == rows && buffer.cols == cols && buffer.type() == type) return buffer;
  }
  // None fits: a free one (or the first, given up by the pool when all are
  // held) gets a new buffer of the right size.
  cv::Mat* spare = &buffers_[0];
  for (cv::Mat& buffer : buffers_) {
    if (!HeldElsewhere(buffer)) {
      spare = &buffer;
      break;
    }
  }
  *spare = cv::Mat(rows, cols, type);
  return *spare;
}

}  // namespace mvcam
