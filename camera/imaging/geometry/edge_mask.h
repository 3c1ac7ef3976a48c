// The edge mask of a reduced frame: summed Sobel magnitudes of the
// median-filtered channels, thresholded at mean + sqrt(stddev) x factor and
// closed once with a 3 x 3 square.
#pragma once

#include <opencv2/core/mat.hpp>

namespace mvcam {

// Sum over the channels of |d/dx| + |d/dy| after a median filter, 32-bit float.
cv::Mat ChannelGradientSum(const cv::Mat& reduced, int medianAperture, int gradientAperture);

// 255 where the gradient exceeds mean + sqrt(stddev) x factor, else 0; 8-bit.
cv::Mat ThresholdGradient(const cv::Mat& gradient, double thresholdFactor);

// ThresholdGradient of ChannelGradientSum, then a 3 x 3 closing.
cv::Mat BuildEdgeMask(const cv::Mat& reduced, int medianAperture, int gradientAperture,
                      double thresholdFactor);

// Zeroes the border pixels of `mask` and every pixel above 125 that is
// 8-connected to them through pixels above 125.
void ClearBorderEdges(cv::Mat& mask);

}  // namespace mvcam
