/*
 * Turns a detected face and its landmarks into the picture region and eye box to score, then
 * counts blinks from the scores that come back. EyeBox keeps no state, while Score remembers the
 * last eye state between calls, so scores must come in frame order.
 */
#include "api/liveness/blink_check.h"

#include <cmath>

namespace mvcam {

bool BlinkCheck::Usable(const FaceRecord& face) { return face.width >= kMinFaceSide && face.height >= kMinFaceSide; }

std::optional<BlinkCheck::EyeQuery> BlinkCheck::EyeBox(const cv::Size& frame, const FaceRecord& face,
                                                      const std::vector<cv::Point>& points) {
  if (points.size() < 2) return std::nullopt;
  // A right or bottom edge beyond the frame moves one pixel inside it.
  cv::Rect region(face.x, face.y, face.width, face.height);
  if (region.x + region.width >= frame.width) region.width = frame.width - 1 - region.x;
  if (region.y + region.height >= frame.height) region.height = frame.height - 1 - region.y;

  // Half the distance between the eyes gives the box width. The height divides first, so it steps
  // by 3: d = 43 gives 3 * 10 = 30, not 32.
  const int d = static_cast<int>(std::hypot(points[0].x - points[1].x, points[0].y - points[1].y) / 2);
  const int h = 3 * (d / 4);
  cv::Rect boxes[2];
  for (int i = 0; i < 2; ++i) {
    boxes[i] = cv::Rect(points[i].x - d / 2, points[i].y - h / 3, d, h);
    const cv::Rect& b = boxes[i];
    // Both eyes need a margin of half a box to the frame's edges, though only the first box is
    // scored. With d = 40 in a 640 wide frame, x may run from 20 to 579.
    if (b.x < d / 2 || b.y < h / 2 || b.x + d >= frame.width - d / 2 || b.y + h >= frame.height - h / 2)
      return std::nullopt;
  }
  cv::Rect eye(boxes[0].x - region.x, boxes[0].y - region.y, d, h);
  // The region must lie inside the frame; its copy is what gets scored.
  if (eye.x < 0 || region.x < 0 || region.y < 0 || region.width <= 0 || region.height <= 0 ||
      region.x + region.width >= frame.width || region.y + region.height >= frame.height)
    return std::nullopt;
  return EyeQuery{region, eye};
}

void BlinkCheck::Score(float score) {
  bool closed = score < kClosedBelow;
  if (closed && !closed_) ++blinks_;
  closed_ = closed;
}

}  // namespace mvcam
