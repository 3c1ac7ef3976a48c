// Where document pages lie in a camera frame. Both searches work on a copy
// of the frame reduced by `scale` and report rectangles in the pixels of the
// full frame, with angles in [-90, 0) (see legacy_min_area_rect.h), or 0
// for a region reported as its upright box.
//
// Parameters, in the order every caller passes them:
//   medianAperture    odd aperture of the median filter on each channel
//   gradientAperture  Sobel aperture (1, 3, 5 or 7); regions also shrink by
//                     it, in reduced pixels, before scaling back (15 frame
//                     pixels at aperture 3 and scale 0.2)
//   scale             reduction factor; below 0.1 it is taken as 0.1
//   minAreaFraction   smallest region as a fraction of the reduced frame
//                     (the first pass never uses less than 0.0325)
//   frame             8-bit picture, any channel count; never modified
//   thresholdFactor   k in the edge threshold mean + k x sqrt(stddev)
//
// The search: an edge mask of the reduced frame without soft edges (shadow
// penumbras); page-like solid areas of it away from the border; failing
// that, page-like edge contours away from the border; failing that, every
// large contour, pieces in frame corners closed through the corner. Regions
// whose upright boxes overlap by half merge. Each region's sides are then
// fitted to the straight edges of the full frame (region_refine.h), which
// puts them to about a frame pixel instead of a reduced one.
//
// Neither keeps state: both may run concurrently on different frames.
#pragma once

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include <vector>

namespace mvcam {

// One rectangle per separate document area. Empties `regions` first; false
// when the frame is empty, the parameters are unusable or nothing is found.
bool FindDocumentRegions(std::vector<cv::RotatedRect>& regions, int medianAperture,
                         int gradientAperture, float scale, float minAreaFraction,
                         const cv::Mat& frame, double thresholdFactor);

// The minimum-area rectangle around all regions. On false `outline` is left
// as it was.
bool FindDocumentOutline(cv::RotatedRect& outline, int medianAperture, int gradientAperture,
                         float scale, float minAreaFraction, const cv::Mat& frame,
                         double thresholdFactor);

}  // namespace mvcam
