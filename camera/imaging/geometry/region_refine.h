// Fitting a region found on the reduced frame to the page edges of the
// full-size frame.
#pragma once

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include <vector>

namespace mvcam {

struct RegionReach {
  float inward = 0;   // how far inside a side its edge is looked for
  float outside = 0;  // how far beyond it
  float slack = 0;    // how far inside the region's own outline a side may go
  float shrink = 0;   // how far each side is moved in at the end
};

// `rect` is a region's rectangle in frame pixels before any shrinking and
// `outline` the points it was made from (its contour, in frame pixels).
// Each side whose straight edge is found nearby (see FitEdgeNear) is moved
// onto the outermost point of that edge when that lies at most `slack`
// inside the outline's outermost point; where the outline reaches further
// (a second sheet's corner), and where no edge is found, the side stays on
// the outline. When the sides agree that the
// rectangle is turned slightly off the page, it is turned first. Finally
// every side moves in by `shrink`.
cv::RotatedRect RefineRegion(const cv::Mat& frame, const cv::RotatedRect& rect,
                             const std::vector<cv::Point2f>& outline, const RegionReach& reach);

}  // namespace mvcam
