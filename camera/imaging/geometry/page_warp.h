// Perspective correction: the transform that straightens the page found
// inside a page outline.
#pragma once

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

namespace mvcam {

// Looks for the page's real edge line near each side of `outline` on the
// reduced picture (a side without one keeps the outline's side), fits each
// line to the edge of the full picture, crosses neighbouring lines into
// four corners and maps them onto an upright page. Returns the 3 x 3
// transform from source pixels to the page and writes the page's size to
// `pageSize`; `margin` pixels are cut off each side (added when negative).
// Returns an empty matrix, with `pageSize` 0 x 0, when no page can be built:
// an empty source, unusable apertures, an outline that is not finite,
// neighbouring lines that do not cross or a page of zero or negative size.
cv::Mat ComputePageWarp(const cv::RotatedRect& outline, cv::Size& pageSize, int medianAperture,
                        int margin, float scale, const cv::Mat& source, double thresholdFactor,
                        int gradientAperture);

}  // namespace mvcam
