// cv::medianBlur of a single-channel 8-bit picture, the same pixel for
// pixel. Middle apertures (7 to 31, the page search uses 9) run a histogram
// that slides along each row, which costs about half of OpenCV's filter on
// the small reduced frames the search works on; the work is split into
// horizontal stripes on all cores when it is large enough to gain by it.
#pragma once

#include <opencv2/core/mat.hpp>

#include <vector>

namespace mvcam {

cv::Mat MedianFilter(const cv::Mat& channel, int aperture);

// The same for several channels of one size, their stripes all filtered in
// one parallel run.
std::vector<cv::Mat> MedianFilterChannels(const std::vector<cv::Mat>& channels, int aperture);

}  // namespace mvcam
