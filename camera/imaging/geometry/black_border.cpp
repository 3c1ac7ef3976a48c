#include "imaging/geometry/black_border.h"

#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <vector>

namespace mvcam {

namespace {
constexpr int kDisc = 21;
// Rows and columns from the edge whose ink counts as touching it for the
// slivers (MarksThatAreNoPrint).
constexpr int kNearEdge = 3;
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
// lies on runs on unbroken and straight across its side's band and as far
// again into the inner rectangle (a form line drawn out to the edge): for
// the left band along its row to column 2 x band width, and so on for each
// side. A stroke that only just leaves the band is a sliver, and so is all
// ink in the corners, where the bands of two sides meet: a line there runs
// along one of the two edges.
cv::Mat MarksThatAreNoPrint(const cv::Mat& picture, const cv::Mat& marks, const cv::Rect& inner) {
  const int rows = picture.rows, cols = picture.cols;
  const int left = inner.x, right = inner.x + inner.width - 1;
  const int top = inner.y, bottom = inner.y + inner.height - 1;
  // The column or row the ink must reach.
  const int leftReach = 2 * left, rightReach = cols - 1 - 2 * (cols - 1 - right);
  const int topReach = 2 * top, bottomReach = rows - 1 - 2 * (rows - 1 - bottom);
  const auto dark = [&](int x, int y) { return picture.at<uchar>(y, x) == 0; };
  // Per row: from which column on the left band's ink runs that far, and up
  // to which column the right band's does (columns alike).
  std::vector<int> fromLeft(size_t(rows), cols), toRight(size_t(rows), -1);
  for (int y = 0; y < rows; ++y) {
    if (left > 0 && leftReach < cols && dark(leftReach, y)) {
      int x = leftReach;
      while (x > 0 && dark(x - 1, y)) --x;
      fromLeft[size_t(y)] = x;
    }
    if (right < cols - 1 && rightReach >= 0 && dark(rightReach, y)) {
      int x = rightReach;
      while (x < cols - 1 && dark(x + 1, y)) ++x;
      toRight[size_t(y)] = x;
    }
  }
  std::vector<int> fromTop(size_t(cols), rows), toBottom(size_t(cols), -1);
  for (int x = 0; x < cols; ++x) {
    if (top > 0 && topReach < rows && dark(x, topReach)) {
      int y = topReach;
      while (y > 0 && dark(x, y - 1)) --y;
      fromTop[size_t(x)] = y;
    }
    if (bottom < rows - 1 && bottomReach >= 0 && dark(x, bottomReach)) {
      int y = bottomReach;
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
      const bool across = y >= top && y <= bottom, down = x >= left && x <= right;
      const bool print = (across && x < left && x >= fromLeft[size_t(y)]) ||
                         (across && x > right && x <= toRight[size_t(y)]) ||
                         (down && y < top && y >= fromTop[size_t(x)]) ||
                         (down && y > bottom && y <= toBottom[size_t(x)]);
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

  // Slivers the binarisation left a pixel or two short of the edge count
  // as reaching it: what the band holds of them is marked from the
  // outermost kNearEdge rows and columns too.
  cv::Mat nearEdge = marks.clone();
  for (int d = 1; d < kNearEdge && d < rows && d < cols; ++d) {
    for (int x = 0; x < cols; ++x) {
      if (picture.at<uchar>(d, x) == 0 && !nearEdge.at<uchar>(d, x))
        FloodBorderBand(picture, {x, d}, inner, nearEdge);
      if (picture.at<uchar>(rows - 1 - d, x) == 0 && !nearEdge.at<uchar>(rows - 1 - d, x))
        FloodBorderBand(picture, {x, rows - 1 - d}, inner, nearEdge);
    }
    for (int y = 0; y < rows; ++y) {
      if (picture.at<uchar>(y, d) == 0 && !nearEdge.at<uchar>(y, d)) FloodBorderBand(picture, {d, y}, inner, nearEdge);
      if (picture.at<uchar>(y, cols - 1 - d) == 0 && !nearEdge.at<uchar>(y, cols - 1 - d))
        FloodBorderBand(picture, {cols - 1 - d, y}, inner, nearEdge);
    }
  }
  if (cv::countNonZero(nearEdge) == 0) return true;
  const cv::Mat noPrint = MarksThatAreNoPrint(picture, nearEdge, inner);
  // Nothing marked at the edge itself: the opening would keep nothing
  // inside the picture (the frame alone cannot hold the disc there).
  if (cv::countNonZero(marks) > 0) {
    OpenMarks(marks);
    cv::bitwise_or(picture, marks, picture);
  }
  cv::bitwise_or(picture, noPrint, picture);
  return true;
}

}  // namespace mvcam
