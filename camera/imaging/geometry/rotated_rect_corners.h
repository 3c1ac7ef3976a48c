// Corner polygons of rotated rectangles and the choice between a region's
// rotated rectangle and its upright bounding box.
#pragma once

#include <opencv2/core/types.hpp>

#include <vector>

namespace mvcam {

// The four corners of `rect` (top left, top right, bottom right, bottom left
// in the rectangle's own frame) and the first again, rounded half to even.
std::vector<cv::Point> RotatedRectCorners(const cv::RotatedRect& rect);

// `rect` unless one of its corners lies outside the upright `box` by more
// than half of the rectangle's shorter side; then the box itself, angle 0.
cv::RotatedRect ChooseRegionRect(const cv::RotatedRect& rect, const cv::Rect& box);

}  // namespace mvcam
