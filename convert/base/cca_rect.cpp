/*
 * Does the arithmetic on integer rectangles: moving, overlapping and joining them. Each result
 * coordinate is built only from the same coordinate of the inputs, so a rectangle may be passed as
 * an argument to its own call.
 */
#include "base/cca_rect.h"

#include <algorithm>
#include <cstdlib>

void CCA_Rect::Offset(int32_t dx, int32_t dy) {
  left += dx;
  right += dx;
  top += dy;
  bottom += dy;
}

int CCA_Rect::Intersect(const CCA_Rect& a, const CCA_Rect& b) {
  // Apart when the widths (heights) together are shorter than the distance
  // between the doubled centres.
  const int64_t widths = int64_t(a.right) - a.left + (int64_t(b.right) - b.left);
  const int64_t heights = int64_t(a.bottom) - a.top + (int64_t(b.bottom) - b.top);
  const int64_t dx = std::llabs((int64_t(a.left) + a.right) - (int64_t(b.left) + b.right));
  const int64_t dy = std::llabs((int64_t(a.top) + a.bottom) - (int64_t(b.top) + b.bottom));
  if (widths < dx || heights < dy) return 0;
  left = std::max(a.left, b.left);
  top = std::max(a.top, b.top);
  right = std::min(a.right, b.right);
  bottom = std::min(a.bottom, b.bottom);
  return 1;
}

bool CCA_Rect::Intersect(const CCA_Rect& other) {
  left = std::max(left, other.left);
  top = std::max(top, other.top);
  right = std::min(right, other.right);
  bottom = std::min(bottom, other.bottom);
  if (left >= right || top >= bottom) {
    left = top = right = bottom = 0;
    return false;
  }
  return true;
}

// Empty input gets no special treatment: {0, 0, 0, 0} joined with {5, 5, 9, 9} gives {0, 0, 9, 9}.
int CCA_Rect::Union(const CCA_Rect& a, const CCA_Rect& b) {
  left = std::min(a.left, b.left);
  top = std::min(a.top, b.top);
  right = std::max(a.right, b.right);
  bottom = std::max(a.bottom, b.bottom);
  return 1;
}
