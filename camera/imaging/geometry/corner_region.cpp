/*
 * Takes one contour and paints it into a mask in place, as 255 or as 0. The bounding box decides
 * which frame corner, if any, the contour belongs to. FindExtreme then picks its furthest point
 * along each of the two borders meeting there, and the contour between these points is joined to
 * the corner before drawing.
 */
#include "imaging/geometry/corner_region.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <functional>

namespace mvcam {

namespace {

// One extreme point of a contour: the first point, in contour order, that is
// strictly better than everything before it among the points that qualify.
struct Extreme {
  size_t index = 0;
  cv::Point point;
};

enum class Axis { kX, kY };

// `start` must lie at or beyond the losing end of the range: 0 when seeking the largest, cols or
// rows when seeking the smallest. If nothing beats it, index stays 0 and the point is built from
// `start`, not taken from the contour.
Extreme FindExtreme(const std::vector<cv::Point>& contour, Axis axis, bool largest, int start,
                    const std::function<bool(const cv::Point&)>& qualifies) {
  Extreme best;
  int bestValue = start;
  best.point = axis == Axis::kX ? cv::Point(start, 0) : cv::Point(0, start);
  for (size_t i = 0; i < contour.size(); ++i) {
    const cv::Point& p = contour[i];
    if (!qualifies(p)) continue;
    const int v = axis == Axis::kX ? p.x : p.y;
    if (largest ? v > bestValue : v < bestValue) {
      bestValue = v;
      best.index = i;
      best.point = p;
    }
  }
  return best;
}

}  // namespace

bool CloseCornerRegion(cv::Mat& mask, bool erase, std::vector<cv::Point> contour) {
  if (contour.empty()) return false;
  const cv::Rect b = cv::boundingRect(contour);
  const int rows = mask.rows;
  const int cols = mask.cols;
  const int right = b.x + b.width;
  const int bottom = b.y + b.height;

  bool matched = true;
  Extreme a, c;
  cv::Point frameCorner;
  // The first match wins, so a contour touching all four borders is closed through the top-left
  // corner only.
  if (b.x <= 1 && b.y <= 1) {
    a = FindExtreme(contour, Axis::kX, true, 0, [](const cv::Point& p) { return p.y <= 2; });
    c = FindExtreme(contour, Axis::kY, true, 0, [](const cv::Point& p) { return p.x <= 2; });
    frameCorner = {0, 0};
  } else if (right >= cols - 2 && b.y <= 2) {
    a = FindExtreme(contour, Axis::kX, false, cols, [](const cv::Point& p) { return p.y <= 2; });
    c = FindExtreme(contour, Axis::kY, true, 0,
                    [cols](const cv::Point& p) { return p.x >= cols - 2; });
    frameCorner = {cols - 1, 0};
  } else if (right >= cols - 2 && bottom >= rows - 2) {
    a = FindExtreme(contour, Axis::kX, false, cols,
                    [rows](const cv::Point& p) { return p.y >= rows - 2; });
    c = FindExtreme(contour, Axis::kY, false, rows,
                    [cols](const cv::Point& p) { return p.x >= cols - 2; });
    frameCorner = {cols - 1, rows - 1};
  } else if (b.x <= 1 && bottom >= rows - 1) {
    a = FindExtreme(contour, Axis::kX, true, 0,
                    [rows](const cv::Point& p) { return p.y >= rows - 3; });
    c = FindExtreme(contour, Axis::kY, false, rows, [](const cv::Point& p) { return p.x == 1; });
    frameCorner = {0, rows - 1};
  } else {
    matched = false;
  }

  if (matched) {
    // The two extremes can come in either order. With a at index 5 and c at index 2, points 2 to 5
    // are kept, then the frame corner, then c again, which ends the polygon where it began.
    const size_t lo = std::min(a.index, c.index);
    const size_t hi = std::max(a.index, c.index);
    std::vector<cv::Point> kept(contour.begin() + lo, contour.begin() + hi + 1);
    const cv::Point closing = kept.front() == a.point ? a.point : c.point;
    kept.push_back(frameCorner);
    kept.push_back(closing);
    contour = std::move(kept);
  }

  const std::vector<std::vector<cv::Point>> polys = {contour};
  if (erase) {
    // The thick outline also clears pixels just outside the contour, which filling alone would
    // leave set.
    cv::drawContours(mask, polys, 0, cv::Scalar(0), 3, cv::LINE_8);
    cv::drawContours(mask, polys, 0, cv::Scalar(0), cv::FILLED, cv::LINE_8);
  } else {
    cv::drawContours(mask, polys, 0, cv::Scalar(255), cv::FILLED, cv::LINE_8);
  }
  return true;
}

}  // namespace mvcam
