#include "imaging/geometry/legacy_min_area_rect.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <utility>

namespace mvcam {

cv::RotatedRect ToLegacyAngle(const cv::RotatedRect& rect) {
  cv::RotatedRect out = rect;
  if (!std::isfinite(out.angle)) return out;
  // A quarter turn describes the same rectangle once width and height trade
  // places; whole half turns change nothing at all.
  out.angle = std::fmod(out.angle, 180.0f);
  while (out.angle >= 0.0f) {
    out.angle -= 90.0f;
    std::swap(out.size.width, out.size.height);
  }
  while (out.angle < -90.0f) {
    out.angle += 90.0f;
    std::swap(out.size.width, out.size.height);
  }
  return out;
}

cv::RotatedRect LegacyMinAreaRect(cv::InputArray points) {
  return ToLegacyAngle(cv::minAreaRect(points));
}

}  // namespace mvcam
