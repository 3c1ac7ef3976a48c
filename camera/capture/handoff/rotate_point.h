// A corner of a rotated rectangle's upright box, turned about the centre.
#pragma once

#include <opencv2/core/types.hpp>

namespace mvcam {

// (x, y) turned about the rectangle's centre by its angle (degrees), in
// single precision, each coordinate made whole by adding 0.5 and cutting
// toward zero.
cv::Point RotatePointAboutRect(const cv::RotatedRect& rect, const cv::Point2f& point);

}  // namespace mvcam
