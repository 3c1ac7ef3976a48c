// A camera frame of a printed page lying on a desk: the page photographed
// slightly from the side (a keystone), on a darker wooden desk, with
// lighting that falls off towards one side.
#pragma once

#include <opencv2/core.hpp>

#include <vector>

namespace mvcam_test {

struct DeskPhoto {
  cv::Mat frame;                     // blue-green-red
  cv::Mat page;                      // the flat page as printed
  std::vector<cv::Point2f> corners;  // page corners in the frame: TL, TR, BR, BL
};

// `pageHeight` is the page's share of the frame height; `keystone` how much
// narrower the far (top) edge is than the near one.
DeskPhoto MakeDeskPhoto(cv::Size frame, double pageHeight = 0.8, double keystone = 0.06);

// The bounding size of the corners.
cv::Size CornerSpan(const std::vector<cv::Point2f>& corners);

}  // namespace mvcam_test
