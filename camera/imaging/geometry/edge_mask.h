// The edge mask of a reduced frame: summed Sobel magnitudes of the
// median-filtered channels, thresholded at mean + sqrt(stddev) x factor and
// closed once with a 3 x 3 square.
#pragma once

#include <opencv2/core/mat.hpp>

namespace mvcam {

// What the edge search knows about a reduced frame, summed over its
// median-filtered channels: the Sobel magnitude |d/dx| + |d/dy| of the
// channels (`gradient`, the one the threshold applies to) and of their
// fine detail, the channels less a Gaussian blur of them (`fine`). A sharp
// step keeps most of its gradient in the fine detail; a ramp several pixels
// wide, such as the penumbra of a shadow, keeps little. 32-bit float.
struct EdgeEvidence {
  cv::Mat gradient;
  cv::Mat fine;
};

EdgeEvidence CollectEdgeEvidence(const cv::Mat& reduced, int medianAperture,
                                 int gradientAperture);

// mean + sqrt(stddev) x factor of the gradient.
double EdgeThreshold(const cv::Mat& gradient, double thresholdFactor);

// 255 where the gradient exceeds `threshold`, else 0; 8-bit.
cv::Mat ThresholdGradient(const cv::Mat& gradient, double threshold);

// Clears mask pixels whose edge is soft: where the fine detail alone stays
// below half the threshold, the change is spread over more than about three
// reduced pixels, as across the penumbra of a shadow or a fold, never across
// the cut edge of a sheet. Where a sheet's edge runs through a penumbra the
// sheet's own step is still there in the fine detail, so the edge stays.
void DropSoftEdges(cv::Mat& mask, const EdgeEvidence& evidence, double threshold);

// The evidence thresholded at EdgeThreshold, DropSoftEdges, then a 3 x 3
// closing.
cv::Mat BuildEdgeMask(const cv::Mat& reduced, int medianAperture, int gradientAperture,
                      double thresholdFactor);

// Zeroes the border pixels of `mask` and every pixel above 125 that is
// 8-connected to them through pixels above 125.
void ClearBorderEdges(cv::Mat& mask);

// The solid areas of an edge mask: edge loops filled with what they
// enclose, without everything thinner than a disc of 2 x radius + 1 pixels,
// 255 on 0. Lines that merely run into a sheet's outline (a hard shadow, a
// cable) drop away; a sheet stays, filled. Gaps of a few pixels do not open
// a loop, and nothing is left within three pixels of the border.
cv::Mat SolidAreas(const cv::Mat& mask, int radius);

}  // namespace mvcam
