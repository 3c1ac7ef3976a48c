#include "capture/outline/live_outlines.h"

#include "capture/outline/page_outline.h"

namespace mvcam {

const std::vector<cv::RotatedRect>& LiveOutlines::Update(const cv::Mat& frame, bool several,
                                                         float areaFraction, int64_t nowMs) {
  const bool recent = searched_ && nowMs - searchedAt_ >= 0 && nowMs - searchedAt_ < kSearchIntervalMs;
  if (recent && frame.size() == size_ && several == several_ && areaFraction == areaFraction_)
    return outlines_;
  outlines_ = SearchReducedFrame(frame, several, areaFraction);
  if (outlines_.empty()) outlines_.assign(1, WholeFrameOutline(frame.cols, frame.rows));
  searched_ = true;
  searchedAt_ = nowMs;
  size_ = frame.size();
  several_ = several;
  areaFraction_ = areaFraction;
  return outlines_;
}

}  // namespace mvcam
