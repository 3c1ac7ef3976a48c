#include "imaging/geometry/black_border.h"

#include <opencv2/imgproc.hpp>

#include <cstdint>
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

// The marked pixels that are no print: dark strips along the edge and
// ticks reaching in from it (a sliver of desk or shadow the cut left), too
// thin for the opening to keep. A marked pixel is print when the ink it
// lies on runs on unbroken, straight across its side's band, into the inner
// rectangle (a form line drawn out to the edge): for the left band along
// its row to the inner rectangle's first column, and so on for each side
// it lies in.
cv::Mat MarksThatAreNoPrint(const cv::Mat& picture, const cv::Mat& marks, const cv::Rect& inner) {
  const int rows = picture.rows, cols = picture.cols;
  const int left = inner.x, right = inner.x + inner.width - 1;
  const int top = inner.y, bottom = inner.y + inner.height - 1;
  const auto dark = [&](int x, int y) { return picture.at<uchar>(y, x) == 0; };
  // Per row: from which column on the left band's ink runs to the inner
  // rectangle, and up to which column the right band's does (columns alike).
  std::vector<int> fromLeft(size_t(rows), cols), toRight(size_t(rows), -1);
  for (int y = 0; y < rows; ++y) {
    if (left > 0 && left < cols && dark(left, y)) {
      int x = left;
      while (x > 0 && dark(x - 1, y)) --x;
      fromLeft[size_t(y)] = x;
    }
    if (right >= 0 && right < cols - 1 && dark(right, y)) {
      int x = right;
      while (x < cols - 1 && dark(x + 1, y)) ++x;
      toRight[size_t(y)] = x;
    }
  }
  std::vector<int> fromTop(size_t(cols), rows), toBottom(size_t(cols), -1);
  for (int x = 0; x < cols; ++x) {
    if (top > 0 && top < rows && dark(x, top)) {
      int y = top;
      while (y > 0 && dark(x, y - 1)) --y;
      fromTop[size_t(x)] = y;
    }
    if (bottom >= 0 && bottom < rows - 1 && dark(x, bottom)) {
      int y = bottom;
      while (y < rows - 1 && dark(x, y + 1)) ++y;
      toBottom[size_t(x)] = y;
    }
  }
  cv::Mat noPrint = cv::Mat::zeros(picture.size(), CV_8U);
  for (int y = 0; y < rows; ++y) {
    const uchar* mark = marks.ptr<uchar>(y);
    uchar* out = noPrint.ptr<uchar>(y);
    for (int x = 0; x < cols; ++x) {
      if (!mark[x]) continue;
      const bool print = (x < left && x >= fromLeft[size_t(y)]) || (x > right && x <= toRight[size_t(y)]) ||
                         (y < top && y >= fromTop[size_t(x)]) || (y > bottom && y <= toBottom[size_t(x)]);
      if (!print) out[x] = 255;
    }
  }
  return noPrint;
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
  const cv::Mat noPrint = MarksThatAreNoPrint(picture, marks, inner);
  OpenMarks(marks);
  cv::bitwise_or(picture, marks, picture);
  cv::bitwise_or(picture, noPrint, picture);
  return true;
}

}  // namespace mvcam
