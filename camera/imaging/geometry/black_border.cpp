#include "imaging/geometry/black_border.h"

#include <opencv2/imgproc.hpp>

#include <vector>

namespace mvcam {

namespace {
constexpr int kDisc = 21;
}  // namespace

bool FloodBorderBand(const cv::Mat& picture, cv::Point seed, const cv::Rect& inner,
                     cv::Mat& marks) {
  if (picture.empty() || marks.empty() || picture.size() != marks.size()) return false;
  if (picture.type() != CV_8UC1 || marks.type() != CV_8UC1) return false;
  if (!cv::Rect(0, 0, picture.cols, picture.rows).contains(seed)) return false;
  if (picture.at<uchar>(seed) != 0) return false;
  marks.at<uchar>(seed) = 255;
  std::vector<cv::Point> stack{seed};
  while (!stack.empty()) {
    const cv::Point p = stack.back();
    stack.pop_back();
    for (int x = p.x - 1; x <= p.x + 1; ++x) {
      if (x < 0 || x >= picture.cols) continue;
      for (int y = p.y - 1; y <= p.y + 1; ++y) {
        if (y < 0 || y >= picture.rows) continue;
        if (inner.contains(cv::Point(x, y))) continue;
        uchar& mark = marks.at<uchar>(y, x);
        if (mark == 255 || picture.at<uchar>(y, x) != 0) continue;
        mark = 255;
        stack.emplace_back(x, y);
      }
    }
  }
  return true;
}

namespace {

// Opens the marks with the disc, outside the picture counting as marked:
// the marks are put in a frame of 255 as wide as the disc, so that marks
// along the edge survive when they are broad enough on their own side.
// Only the part within two disc radii of a mark can come out marked, so
// only the marks' bounding box with that much around it (and as much
// again for the disc to reach) is worked on.
void OpenMarks(cv::Mat& marks) {
  const int rows = marks.rows, cols = marks.cols;
  const int reach = 2 * (kDisc / 2);
  const cv::Rect framedArea(0, 0, cols + 2 * kDisc, rows + 2 * kDisc);
  const cv::Rect marked = cv::boundingRect(marks) + cv::Point(kDisc, kDisc);
  auto grown = [&](int by) {
    return cv::Rect(marked.x - by, marked.y - by, marked.width + 2 * by, marked.height + 2 * by) & framedArea;
  };
  const cv::Rect valid = grown(reach), work = grown(2 * reach);
  cv::Mat framed(work.size(), CV_8U, cv::Scalar(255));
  const cv::Rect picture(kDisc, kDisc, cols, rows);
  const cv::Rect inside = picture & work;
  marks(inside - cv::Point(kDisc, kDisc)).copyTo(framed(inside - work.tl()));
  cv::morphologyEx(framed, framed, cv::MORPH_OPEN,
                   cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(kDisc, kDisc)));
  // Away from the marks nothing inside the picture stays marked.
  const cv::Rect keep = valid & picture;
  cv::Mat opened = cv::Mat::zeros(rows, cols, CV_8U);
  framed(keep - work.tl()).copyTo(opened(keep - cv::Point(kDisc, kDisc)));
  marks = opened;
}

}  // namespace

bool RemoveBlackBorder(cv::Mat& picture, float fraction) {
  if (picture.empty() || picture.channels() != 1 || picture.depth() != CV_8U) return false;
  const int rows = picture.rows;
  const int cols = picture.cols;
  const int f = int(rows * fraction);
  const int o = int(fraction * cols);
  const cv::Rect inner(o, f, cols - 2 * o, rows - 2 * f);

  cv::Mat marks = cv::Mat::zeros(picture.size(), CV_8U);
  for (int x = 0; x < cols; ++x) {
    if (picture.at<uchar>(0, x) == 0) FloodBorderBand(picture, {x, 0}, inner, marks);
    if (picture.at<uchar>(rows - 1, x) == 0) FloodBorderBand(picture, {x, rows - 1}, inner, marks);
  }
  for (int y = 0; y < rows; ++y) {
    if (picture.at<uchar>(y, 0) == 0) FloodBorderBand(picture, {0, y}, inner, marks);
    if (picture.at<uchar>(y, cols - 1) == 0) FloodBorderBand(picture, {cols - 1, y}, inner, marks);
  }

  // Nothing marked: the opening below would keep nothing inside the
  // picture (the frame alone cannot hold the disc there), so the picture
  // stays as it is.
  if (cv::countNonZero(marks) == 0) return true;
  OpenMarks(marks);
  cv::bitwise_or(picture, marks, picture);
  return true;
}

}  // namespace mvcam
