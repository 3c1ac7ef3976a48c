#include "imaging/document/binarize_document.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace mvcam {

namespace {

constexpr double kBackgroundScale = 0.1;
constexpr int kMaxBackgroundContrast = 30;

// Grey with the blue-green-red weights; empty when the picture is not 8-bit
// grey, BGR or BGRA.
cv::Mat GreyOf(const cv::Mat& picture) {
  if (picture.depth() != CV_8U) return cv::Mat();
  cv::Mat grey;
  switch (picture.channels()) {
    case 1:
      return picture;
    case 3:
      cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
      return grey;
    case 4:
      cv::cvtColor(picture, grey, cv::COLOR_BGRA2GRAY);
      return grey;
    default:
      return cv::Mat();
  }
}

}  // namespace

cv::Mat BinarizeDocument(int elementSize, const cv::Mat& picture, int backgroundBase, double edgeWeight) {
  if (picture.empty() || elementSize < 1) return cv::Mat();
  // The same size cv::resize gives for a factor of 0.1.
  cv::Size smallSize(cvRound(picture.cols * kBackgroundScale), cvRound(picture.rows * kBackgroundScale));
  if (smallSize.width < 1 || smallSize.height < 1) return cv::Mat();
  cv::Mat grey = GreyOf(picture);
  if (grey.empty()) return cv::Mat();

  // Paper brightness, estimated on a tenth-size copy where a large median
  // is cheap: text is thin against the aperture, so the median is paper.
  cv::Mat small, background;
  cv::resize(grey, small, smallSize, 0, 0, cv::INTER_LINEAR);
  cv::medianBlur(small, background, (std::max(backgroundBase, 0) / 20) * 2 + 1);
  cv::Mat contrast;
  cv::absdiff(small, background, contrast);
  cv::Mat unused;
  int allowed = std::min(static_cast<int>(cv::threshold(contrast, unused, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU)),
                         kMaxBackgroundContrast);

  cv::Mat paper, floor, flatMask;
  cv::resize(background, paper, grey.size(), 0, 0, cv::INTER_LINEAR);
  cv::subtract(paper, cv::Scalar(allowed), floor);
  cv::compare(grey, floor, flatMask, cv::CMP_GT);

  // Edges: the morphological gradient of the smoothed page, split by Otsu.
  cv::Mat smooth, dilated, eroded, gradient, edges;
  cv::GaussianBlur(grey, smooth, cv::Size(5, 5), 0);
  cv::Mat element = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(elementSize, elementSize));
  cv::dilate(smooth, dilated, element);
  cv::erode(smooth, eroded, element);
  cv::subtract(dilated, eroded, gradient);
  cv::threshold(gradient, edges, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);

  // Local threshold: the brightest value nearby less a share of the range.
  cv::Mat share, local, edgeMask;
  gradient.convertTo(share, CV_8U, edgeWeight);
  cv::subtract(dilated, share, local);
  cv::compare(grey, local, edgeMask, cv::CMP_GT);

  // Away from edges the paper estimate decides, on edges the local one.
  cv::Mat result, onEdges;
  cv::bitwise_and(edgeMask, edges, onEdges);
  cv::bitwise_not(edges, edges);
  cv::bitwise_and(flatMask, edges, result);
  cv::bitwise_or(result, onEdges, result);
  return result;
}

}  // namespace mvcam
