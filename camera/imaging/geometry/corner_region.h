// Closing of page parts cut off by a frame corner: a contour that runs from
// one border of the reduced frame to the adjacent one is completed through
// the frame corner and drawn into the mask.
#pragma once

#include <opencv2/core/mat.hpp>

#include <vector>

namespace mvcam {

// Fill mode (`erase` false) draws the closed piece filled with 255; erase
// mode draws its outline 3 pixels thick and its inside with 0. A contour that
// reaches no frame corner is drawn as it is. False only for an empty contour.
bool CloseCornerRegion(cv::Mat& mask, bool erase, std::vector<cv::Point> contour);

}  // namespace mvcam
