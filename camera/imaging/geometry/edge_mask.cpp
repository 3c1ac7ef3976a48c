#include "imaging/geometry/edge_mask.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <vector>

namespace mvcam {

cv::Mat ChannelGradientSum(const cv::Mat& reduced, int medianAperture, int gradientAperture) {
  cv::Mat sum = cv::Mat::zeros(reduced.size(), CV_32F);
  std::vector<cv::Mat> channels;
  cv::split(reduced, channels);
  cv::Mat gx, gy;
  for (cv::Mat& channel : channels) {
    cv::medianBlur(channel, channel, medianAperture);
    cv::Sobel(channel, gx, CV_32F, 1, 0, gradientAperture, 1, 0, cv::BORDER_DEFAULT);
    cv::Sobel(channel, gy, CV_32F, 0, 1, gradientAperture, 1, 0, cv::BORDER_DEFAULT);
    sum += cv::abs(gx);
    sum += cv::abs(gy);
  }
  return sum;
}

cv::Mat ThresholdGradient(const cv::Mat& gradient, double thresholdFactor) {
  cv::Scalar mean, stddev;
  cv::meanStdDev(gradient, mean, stddev);
  const double t = mean[0] + std::sqrt(stddev[0]) * thresholdFactor;
  cv::Mat mask;
  cv::threshold(gradient, mask, t, 255, cv::THRESH_BINARY);
  mask.convertTo(mask, CV_8U);
  return mask;
}

cv::Mat BuildEdgeMask(const cv::Mat& reduced, int medianAperture, int gradientAperture,
                      double thresholdFactor) {
  cv::Mat mask = ThresholdGradient(
      ChannelGradientSum(reduced, medianAperture, gradientAperture), thresholdFactor);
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

}  // namespace mvcam
