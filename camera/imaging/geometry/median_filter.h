// cv::medianBlur of a single-channel 8-bit picture, computed in horizontal
// stripes on all cores when the work is large enough to gain by it. The result is the same, pixel for pixel: each
// stripe is filtered with the rows around it that the aperture reaches.
#pragma once

#include <opencv2/core/mat.hpp>

#include <vector>

namespace mvcam {

cv::Mat MedianFilter(const cv::Mat& channel, int aperture);

// The same for several channels of one size, their stripes all filtered in
// one parallel run.
std::vector<cv::Mat> MedianFilterChannels(const std::vector<cv::Mat>& channels, int aperture);

}  // namespace mvcam
