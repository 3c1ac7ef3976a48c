// The drawing worker's cut and turn of a frame: the part inside the
// margins, turned by the display angle.
#pragma once

#include "capture/display/frame_pool.h"

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

namespace mvcam {

// The part of `whole` (8-bit BGR) inside `inside`, turned by `turn`
// degrees (0, 90, 180 or 270; 90 and 270 swap the sides), in a buffer of
// `pool`, or a new one without a pool. Empty when the turn fails.
cv::Mat CutAndTurn(const cv::Mat& whole, const cv::Rect& inside, int turn, FramePool* pool);

}  // namespace mvcam
