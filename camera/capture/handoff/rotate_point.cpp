/*
 * Rotates a point's offset from the rectangle's centre and adds the centre back. With y pointing
 * down, positive angles turn clockwise: (14, 22) about (10, 20) by 90 gives (8, 24).
 */
#include "capture/handoff/rotate_point.h"

#include <cmath>

namespace mvcam {

cv::Point RotatePointAboutRect(const cv::RotatedRect& rect, const cv::Point2f& point) {
  const float a = rect.angle * static_cast<float>(CV_PI) / 180.0f;
  const float c = std::cos(a), s = std::sin(a);
  const float dx = point.x - rect.center.x, dy = point.y - rect.center.y;
  const float x = rect.center.x + dx * c - dy * s;
  const float y = rect.center.y + dx * s + dy * c;
  return cv::Point(static_cast<int>(x + 0.5f), static_cast<int>(y + 0.5f));
}

}  // namespace mvcam
