// Copies of upright rectangles, clipped to the picture.
#pragma once

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include <vector>

namespace mvcam {

// Appends a copy of `rect` clipped to `source` to `out`. False, with nothing
// appended, when the source or the clipped rectangle is empty.
bool CropImageRect(const cv::Mat& source, const cv::Rect& rect, std::vector<cv::Mat>& out);

}  // namespace mvcam
