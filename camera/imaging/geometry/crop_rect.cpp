#include "imaging/geometry/crop_rect.h"

#include <algorithm>
#include <cstdint>

namespace mvcam {

bool CropImageRect(const cv::Mat& source, const cv::Rect& rect, std::vector<cv::Mat>& out) {
  if (source.empty()) return false;
  // The far edges come from the unclipped corner; 64-bit so that a huge
  // width cannot wrap around.
  const int64_t right = std::min<int64_t>(int64_t(rect.x) + rect.width, source.cols);
  const int64_t bottom = std::min<int64_t>(int64_t(rect.y) + rect.height, source.rows);
  const int left = std::max(rect.x, 0);
  const int top = std::max(rect.y, 0);
  const int64_t width = right - left;
  const int64_t height = bottom - top;
  if (width <= 0 || height <= 0) return false;
  out.push_back(source(cv::Rect(left, top, int(width), int(height))).clone());
  return true;
}

}  // namespace mvcam
