// Minimum-area rectangles in the angle convention the page geometry was
// designed around: angle in [-90, 0), width and height swapped to match.
// OpenCV 4.5.1 moved minAreaRect to (0, 90]; every caller here goes through
// this adaptor so thresholds such as the quarter-turn rule of the rotated
// cut keep their meaning.
#pragma once

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

namespace mvcam {

// The same rectangle with its angle brought into [-90, 0) by quarter turns,
// swapping width and height at each turn.
cv::RotatedRect ToLegacyAngle(const cv::RotatedRect& rect);

// cv::minAreaRect over points, reported with ToLegacyAngle.
cv::RotatedRect LegacyMinAreaRect(cv::InputArray points);

}  // namespace mvcam
