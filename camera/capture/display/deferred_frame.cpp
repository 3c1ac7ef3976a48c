/*
 * Supplies reusable buffers for compressed frames and turns such a frame back into pixels on
 * demand. A buffer is free again once the pool's reference is the only one left, so no holder has
 * to give it back.
 */
#include "capture/display/deferred_frame.h"

#include "capture/display/frame_cut.h"
#include "capture/display/mjpg_slot_decoder.h"

#include <atomic>
#include <new>

namespace mvcam {

std::shared_ptr<CompressedFrame> CompressedFramePool::Take() {
  for (std::shared_ptr<CompressedFrame>& frame : frames_) {
    if (frame && frame.use_count() == 1) {
      // The last other holder let go on another thread: what it read
      // happened before what this thread writes now.
      std::atomic_thread_fence(std::memory_order_acquire);
      return frame;
    }
  }
  std::shared_ptr<CompressedFrame> fresh(new (std::nothrow) CompressedFrame);
  for (std::shared_ptr<CompressedFrame>& frame : frames_) {
    // When every entry is still held elsewhere, the new frame stays outside the pool and its last
    // holder frees it.
    if (!frame) {
      frame = fresh;
      break;
    }
  }
  return fresh;
}

cv::Mat DecodeDeferredFrame(const DeferredFrame& frame) {
  if (!frame.compressed) return cv::Mat();
  MjpgSlotDecoder decoder;
  const CompressedFrame& compressed = *frame.compressed;
  cv::Mat whole = decoder.DecodeWhole(compressed.jpeg.data(), compressed.jpeg.size(), compressed.maxPixels);
  // Intersecting leaves the cut unchanged only if it lies wholly within the decoded picture.
  if (whole.empty() || frame.inside.width <= 0 || frame.inside.height <= 0 ||
      (frame.inside & cv::Rect(0, 0, whole.cols, whole.rows)) != frame.inside)
    return cv::Mat();
  if (frame.turn == 0 && frame.inside.size() == whole.size()) return whole;
  return CutAndTurn(whole, frame.inside, frame.turn, nullptr);
}

}  // namespace mvcam
