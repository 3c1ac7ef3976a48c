#include "imaging/geometry/edge_mask.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

#include "imaging/geometry/calling_thread.h"
#include "imaging/geometry/median_filter.h"

namespace mvcam {

namespace {

// Blur taken off the channels to leave their fine detail, reduced pixels.
constexpr double kDetailSigma = 2.5;
// Share of the edge threshold that the fine detail alone must reach. A
// step keeps about 0.7 of its gradient in the fine detail, a ramp almost
// nothing along its length and about 0.35 at the kinks where it starts and
// ends, so only the kinks of strong ramps narrower than about twenty
// reduced pixels stay: thin lines, which SolidAreas sets aside.
constexpr float kSharpShare = 0.5f;
// Widest gap in an edge loop that still counts as closed, plus one.
constexpr int kBridge = 9;
// Width of the frame at the border where enclosed edges are cut off.
constexpr int kBorderCut = 3;
// Growth of the enclosed area that takes back what the bridges filled along
// the inside of a loop, plus one.
constexpr int kRefill = 5;

// |d/dx| and |d/dy| of a channel.
struct AbsoluteGradients {
  cv::Mat x, y;
};

AbsoluteGradients SobelMagnitudes(const cv::Mat& channel, int aperture) {
  AbsoluteGradients g;
  cv::Sobel(channel, g.x, CV_32F, 1, 0, aperture, 1, 0, cv::BORDER_DEFAULT);
  cv::Sobel(channel, g.y, CV_32F, 0, 1, aperture, 1, 0, cv::BORDER_DEFAULT);
  g.x = cv::abs(g.x);
  g.y = cv::abs(g.y);
  return g;
}

}  // namespace

EdgeEvidence CollectEdgeEvidence(const cv::Mat& reduced, int medianAperture,
                                 int gradientAperture) {
  EdgeEvidence e;
  e.gradient = cv::Mat::zeros(reduced.size(), CV_32F);
  e.fine = cv::Mat::zeros(reduced.size(), CV_32F);
  std::vector<cv::Mat> channels;
  cv::split(reduced, channels);
  channels = MedianFilterChannels(channels, medianAperture);
  // Each channel's gradients on a thread of their own; the sums are then
  // taken channel by channel, in the same order as one after the other.
  std::vector<AbsoluteGradients> plain(channels.size()), fine(channels.size());
  ForEachIndex(int(channels.size()), [&](int c) {
    cv::Mat smooth, detail;
    plain[size_t(c)] = SobelMagnitudes(channels[size_t(c)], gradientAperture);
    channels[size_t(c)].convertTo(detail, CV_32F);
    cv::GaussianBlur(detail, smooth, cv::Size(0, 0), kDetailSigma);
    detail -= smooth;
    fine[size_t(c)] = SobelMagnitudes(detail, gradientAperture);
  });
  for (size_t c = 0; c < channels.size(); ++c) {
    e.gradient += plain[c].x;
    e.gradient += plain[c].y;
    e.fine += fine[c].x;
    e.fine += fine[c].y;
  }
  return e;
}

double EdgeThreshold(const cv::Mat& gradient, double thresholdFactor) {
  cv::Scalar mean, stddev;
  cv::meanStdDev(gradient, mean, stddev);
  return mean[0] + std::sqrt(stddev[0]) * thresholdFactor;
}

cv::Mat ThresholdGradient(const cv::Mat& gradient, double threshold) {
  cv::Mat mask;
  ThresholdOnCaller(gradient, mask, threshold, 255, cv::THRESH_BINARY);
  mask.convertTo(mask, CV_8U);
  return mask;
}

void DropSoftEdges(cv::Mat& mask, const EdgeEvidence& evidence, double threshold) {
  const float floor = float(kSharpShare * threshold);
  for (int y = 0; y < mask.rows; ++y) {
    uchar* m = mask.ptr<uchar>(y);
    const float* f = evidence.fine.ptr<float>(y);
    for (int x = 0; x < mask.cols; ++x) {
      if (m[x] && f[x] < floor) m[x] = 0;
    }
  }
}

cv::Mat BuildEdgeMask(const cv::Mat& reduced, int medianAperture, int gradientAperture,
                      double thresholdFactor) {
  const EdgeEvidence evidence = CollectEdgeEvidence(reduced, medianAperture, gradientAperture);
  const double threshold = EdgeThreshold(evidence.gradient, thresholdFactor);
  cv::Mat mask = ThresholdGradient(evidence.gradient, threshold);
  DropSoftEdges(mask, evidence, threshold);
  cv::dilate(mask, mask, cv::Mat());
  cv::erode(mask, mask, cv::Mat());
  return mask;
}

void ClearBorderEdges(cv::Mat& mask) {
  CV_Assert(mask.type() == CV_8UC1);
  const int rows = mask.rows;
  const int cols = mask.cols;
  if (rows == 0 || cols == 0) return;
  std::vector<cv::Point> stack;
  stack.reserve(2 * (rows + cols));
  for (int x = 0; x < cols; ++x) {
    stack.emplace_back(x, rows - 1);
    stack.emplace_back(x, 0);
  }
  for (int y = 0; y < rows; ++y) {
    stack.emplace_back(0, y);
    stack.emplace_back(cols - 1, y);
  }
  while (!stack.empty()) {
    const cv::Point p = stack.back();
    stack.pop_back();
    mask.at<uchar>(p) = 0;
    for (int y = p.y - 1; y <= p.y + 1; ++y) {
      if (y < 0 || y >= rows) continue;
      uchar* row = mask.ptr<uchar>(y);
      for (int x = p.x - 1; x <= p.x + 1; ++x) {
        if (x < 0 || x >= cols || row[x] <= 125) continue;
        row[x] = 0;
        stack.emplace_back(x, y);
      }
    }
  }
}

cv::Mat SolidAreas(const cv::Mat& mask, int radius) {
  // Background reachable from outside the frame through 4-connected gaps;
  // everything else is an edge or lies inside a loop of edges. Gaps of a
  // few pixels, where a sheet's edge meets a shadow's, do not open a loop.
  cv::Mat bridged;
  cv::morphologyEx(mask, bridged, cv::MORPH_CLOSE,
                   cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(kBridge, kBridge)));
  cv::Mat outside;
  cv::copyMakeBorder(bridged, outside, 1, 1, 1, 1, cv::BORDER_CONSTANT, cv::Scalar(0));
  cv::floodFill(outside, cv::Point(0, 0), cv::Scalar(128), nullptr, cv::Scalar(0),
                cv::Scalar(0), 4);
  // The bridges only decide what is enclosed and add nothing themselves: a
  // wedge they fill between a shadow's edge and a sheet's stays out. What
  // they fill along the inside of a loop's jagged band is taken back by
  // growing the enclosed area a little.
  cv::Mat inside = outside(cv::Rect(1, 1, mask.cols, mask.rows)) == 0;
  cv::dilate(inside, inside,
             cv::getStructuringElement(cv::MORPH_RECT, cv::Size(kRefill, kRefill)));
  cv::Mat solid;
  cv::bitwise_or(mask, inside, solid);
  const cv::Mat disc =
      cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * radius + 1, 2 * radius + 1));
  cv::morphologyEx(solid, solid, cv::MORPH_OPEN, disc);
  // A sheet close to the border can be joined to it by a stub of shadow
  // edge; a sheet that really runs out of the frame is never enclosed, so
  // cutting the stubs at the border loses nothing.
  const int cut = std::min({kBorderCut, solid.rows, solid.cols});
  solid.rowRange(0, cut).setTo(0);
  solid.rowRange(solid.rows - cut, solid.rows).setTo(0);
  solid.colRange(0, cut).setTo(0);
  solid.colRange(solid.cols - cut, solid.cols).setTo(0);
  return solid;
}

}  // namespace mvcam
