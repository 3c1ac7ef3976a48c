#include "capture/outline/live_outlines.h"

#include "capture/outline/page_outline.h"

#include <algorithm>

#if MVCAM_LIVE_OUTLINE_ARENA
#include <tbb/task_arena.h>
#endif

namespace mvcam {

const std::vector<cv::RotatedRect>& LiveOutlines::Update(const cv::Mat& frame, bool several,
                                                         float areaFraction, int64_t nowMs, int reduction) {
  reduction = std::max(reduction, 1);
  const cv::Size size(frame.cols * reduction, frame.rows * reduction);
  const bool recent = searched_ && nowMs - searchedAt_ >= 0 && nowMs - searchedAt_ < kSearchIntervalMs;
  if (recent && size == size_ && several == several_ && areaFraction == areaFraction_)
    return outlines_;
#if MVCAM_LIVE_OUTLINE_ARENA
  // On the drawing worker's thread alone: the image library's parallel
  // loops would wake a pool of threads for a picture this small, and the
  // pool keeps spinning for a while after each loop.
  tbb::task_arena alone(1);
  alone.execute([&] { outlines_ = SearchReducedFrame(frame, several, areaFraction, reduction); });
#else
  outlines_ = SearchReducedFrame(frame, several, areaFraction, reduction);
#endif
  if (outlines_.empty()) outlines_.assign(1, WholeFrameOutline(size.width, size.height));
  searched_ = true;
  searchedAt_ = nowMs;
  size_ = size;
  several_ = several;
  areaFraction_ = areaFraction;
  return outlines_;
}

}  // namespace mvcam
