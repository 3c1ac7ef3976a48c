// Upright copies of rotated rectangles cut out of a picture.
#pragma once

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

namespace mvcam {

// The content of `rect`, turned upright. A rectangle steeper than 45 degrees
// is taken a quarter turn further, so that its width runs down the rows.
// Parts of the rectangle outside the source come out white. Empty when the
// source is empty or the rectangle holds no whole pixel.
cv::Mat CutRotatedRect(const cv::Mat& source, const cv::RotatedRect& rect);

// CutRotatedRect, or an empty picture when the width or height is below 1.
cv::Mat CropRotatedRect(const cv::Mat& source, const cv::RotatedRect& rect);

}  // namespace mvcam
