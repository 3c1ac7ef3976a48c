// The two questions the page-change detection asks of each frame: does a
// page lie under the camera, and has the picture changed since the last
// frame.
#pragma once

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include <functional>

namespace mvcam {

// Finds the page outline in a frame (FindDocumentOutline with the
// detection's parameters by default).
using OutlineFinder = std::function<bool(cv::RotatedRect& outline, const cv::Mat& frame)>;
OutlineFinder DefaultOutlineFinder();

// The frame shrunk to 0.2 of its width and height (bilinear); an empty
// frame, or one under five pixels on a side, gives an empty picture.
cv::Mat ShrinkForDetection(const cv::Mat& frame);

// An outline whose area is more than 4 % of the frame's. False for an
// empty frame.
bool HasDocumentPage(const cv::Mat& frame, const OutlineFinder& find);

// The same size and channels, and at most 5 % of the pixels changed by
// more than 50 in some channel. False when either frame is empty.
bool FramesMatch(const cv::Mat& previous, const cv::Mat& current);

// Milliseconds between checks: 1000 / rate, or 1000 for a rate below 1.
int DetectionPeriodMs(int rate);

// The status of one cycle from the last one: 0 without a page; with a
// page in a still frame 1 when the previous frame moved and 2 when it was
// still too; with a page in a moving frame the status stays.
class PageStatus {
 public:
  int Update(bool pagePresent, bool frameStill);
  int status() const { return status_; }

 private:
  int status_ = 0;
  bool previousStill_ = false;
};

}  // namespace mvcam
