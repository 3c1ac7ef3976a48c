/*
 * Turns a rotated rectangle into a closed polygon of whole-pixel corners, and uses those corners
 * to decide whether the rectangle strays too far from an upright box to be kept. ChooseRegionRect
 * takes its corners from RotatedRectCorners, so its distances are measured from rounded points.
 * Both functions depend on their arguments alone and keep no state.
 */
#include "imaging/geometry/rotated_rect_corners.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace mvcam {

namespace {
constexpr double kPi = 3.141592653589793;
}  // namespace

std::vector<cv::Point> RotatedRectCorners(const cv::RotatedRect& rect) {
  const double a = rect.angle * kPi / 180.0;
  const double c = std::cos(a);
  const double s = std::sin(a);
  const double hw = rect.size.width / 2.0;
  const double hh = rect.size.height / 2.0;
  const double offsets[5][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}, {-hw, -hh}};
  std::vector<cv::Point> corners;
  corners.reserve(5);
  for (const auto& d : offsets) {
    const double x = rect.center.x + d[0] * c - d[1] * s;
    const double y = rect.center.y + d[0] * s + d[1] * c;
    // lrint rounds halves to the even neighbour in the default mode.
    corners.emplace_back(static_cast<int>(std::lrint(x)), static_cast<int>(std::lrint(y)));
  }
  return corners;
}

cv::RotatedRect ChooseRegionRect(const cv::RotatedRect& rect, const cv::Rect& box) {
  const std::vector<cv::Point2f> polygon = {
      {float(box.x), float(box.y)},
      {float(box.x + box.width), float(box.y)},
      {float(box.x + box.width), float(box.y + box.height)},
      {float(box.x), float(box.y + box.height)},
      {float(box.x), float(box.y)}};
  const double shorter = std::min(rect.size.width, rect.size.height);
  for (const cv::Point& p : RotatedRectCorners(rect)) {
    const double d = cv::pointPolygonTest(polygon, cv::Point2f(float(p.x), float(p.y)), true);
    // pointPolygonTest gives a negative distance outside the box. With a shorter side of 100, a
    // corner 51 pixels out gives 0.51 and selects the box, while exactly 50 keeps the rectangle. A
    // shorter side of 0 divides to infinity, so any outside corner selects the box.
    if (d < 0 && std::fabs(d) / shorter > 0.5) {
      return cv::RotatedRect(cv::Point2f(box.x + 0.5f * box.width, box.y + 0.5f * box.height),
                             cv::Size2f(float(box.width), float(box.height)), 0.0f);
    }
  }
  return rect;
}

}  // namespace mvcam
