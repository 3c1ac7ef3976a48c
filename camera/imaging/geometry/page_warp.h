// Perspective correction: the transform that straightens the page found
// inside a page outline.
#pragma once

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

namespace mvcam {

// The edges of the reduced grey source that ComputePageWarp looks for the
// page's sides in. They do not depend on the outline, so a caller may build
// them beside the outline search. Empty when the source or the arguments
// are unusable (ComputePageWarp then builds no page either).
struct PageEdges {
  cv::Mat edges;      // 8-bit edge mask
  cv::Mat direction;  // gradient angle, degrees in [0, 360)
};

PageEdges FindPageEdges(const cv::Mat& source, int medianAperture, float scale, double thresholdFactor,
                        int gradientAperture);

// Looks for the page's real edge line near each side of `outline` on the
// reduced picture (a side without one keeps the outline's side), fits each
// line to the edge of the full picture, crosses neighbouring lines into
// four corners and maps them onto an upright page. Returns the 3 x 3
// transform from source pixels to the page and writes the page's size to
// `pageSize`; `margin` pixels are cut off each side (added when negative).
// Returns an empty matrix, with `pageSize` 0 x 0, when no page can be built:
// an empty source, unusable apertures, an outline that is not finite,
// neighbouring lines that do not cross or a page of zero or negative size.
// `edges`, when given, are what FindPageEdges gave for the same source and
// search arguments: built while the outline was being searched for, they
// need not be built again.
cv::Mat ComputePageWarp(const cv::RotatedRect& outline, cv::Size& pageSize, int medianAperture,
                        int margin, float scale, const cv::Mat& source, double thresholdFactor,
                        int gradientAperture, const PageEdges* edges = nullptr);

}  // namespace mvcam
