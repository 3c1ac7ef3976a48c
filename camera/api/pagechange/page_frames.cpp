/*
 * Holds the per-frame checks and the small state that turns them into a status. A frame is shrunk
 * once, then goes to the page check and, with the frame before it, to the stillness check. Both
 * answers feed PageStatus, which must see the cycles in order because it remembers the last
 * stillness.
 */
#include "api/pagechange/page_frames.h"

#include "imaging/geometry/document_outline.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <vector>

namespace mvcam {

OutlineFinder DefaultOutlineFinder() {
  return [](cv::RotatedRect& outline, const cv::Mat& frame) {
    return FindDocumentOutline(outline, 9, 3, 0.2f, 0.03f, frame, 8.0);
  };
}

cv::Mat ShrinkForDetection(const cv::Mat& frame) {
  // A frame of under five pixels a side has nothing left at 0.2.
  if (frame.empty() || frame.cols < 5 || frame.rows < 5) return cv::Mat();
  cv::Mat small;
  cv::resize(frame, small, cv::Size(), 0.2, 0.2, cv::INTER_LINEAR);
  return small;
}

bool HasDocumentPage(const cv::Mat& frame, const OutlineFinder& find) {
  if (frame.empty()) return false;
  cv::RotatedRect outline;
  if (!find(outline, frame)) return false;
  float area = outline.size.width * outline.size.height;
  float frameArea = static_cast<float>(frame.cols) * static_cast<float>(frame.rows);
  return area / frameArea > 0.04f;
}

bool FramesMatch(const cv::Mat& previous, const cv::Mat& current) {
  if (previous.empty() || current.empty()) return false;
  if (previous.channels() != current.channels() || previous.rows != current.rows ||
      previous.cols != current.cols)
    return false;
  std::vector<cv::Mat> before, after;
  cv::split(previous, before);
  cv::split(current, after);
  // Gathers the changes of all channels, so a pixel changed in several of them counts once.
  cv::Mat mask = cv::Mat::zeros(current.size(), CV_8UC1);
  for (size_t c = 0; c < before.size(); ++c) {
    cv::Mat diff, changed;
    cv::absdiff(before[c], after[c], diff);
    cv::threshold(diff, changed, 50, 255, cv::THRESH_BINARY);
    cv::bitwise_or(mask, changed, mask);
  }
  double changedPixels = cv::sum(mask)[0] / 255.0;
  // A 128 x 96 frame has 12288 pixels and a limit of 614.4: 614 changed pixels still match, 615 do
  // not.
  return changedPixels <= 0.05 * current.rows * current.cols;
}

int DetectionPeriodMs(int rate) { return rate >= 1 ? 1000 / rate : 1000; }

int PageStatus::Update(bool pagePresent, bool frameStill) {
  if (!pagePresent)
    status_ = 0;
  else if (frameStill)
    status_ = previousStill_ ? 2 : 1;
  // Kept without a page too: a page first seen in a still frame after a still empty one gives 2,
  // not 1.
  previousStill_ = frameStill;
  return status_;
}

}  // namespace mvcam
