/*
 * Does the arithmetic on float rectangles and converts them to whole pixels. The two conversions
 * work on a normalised copy, so the rectangle itself keeps its order, and both go through ToInt,
 * which keeps extreme values inside the 32-bit range.
 */
#include "base/cca_rect_f.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kTiny = 0.0001f;

bool NearZero(float v) { return v >= -kTiny && v <= kTiny; }

// The limits are tested before the cast, because casting a double that does not fit an int32_t is
// undefined in C++. NaN fails both comparisons and becomes 0; the rest is cut towards zero.
int32_t ToInt(double v) {
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(v);
}

// The half is added in double: 0.49999997f + 0.5f would round up to 1 in float, but here it stays
// below 1 and gives 0. 2.5 becomes 3 and -2.5 becomes -3.
int32_t RoundHalfAway(float v) { return ToInt(v >= 0 ? double(v) + 0.5 : double(v) - 0.5); }

}  // namespace

void CCA_RectF::Set(float l, float t, float r, float b) {
  left = l;
  top = t;
  right = r;
  bottom = b;
}

void CCA_RectF::Normalize() {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
}

bool CCA_RectF::IsEmpty() const { return NearZero(right - left) && NearZero(bottom - top); }

bool CCA_RectF::IsZero() const {
  return NearZero(left) && NearZero(top) && NearZero(right) && NearZero(bottom);
}

void CCA_RectF::Offset(float dx, float dy) {
  left += dx;
  right += dx;
  top += dy;
  bottom += dy;
}

// Same test as in CCA_Rect: touching rectangles give 1, and rectangles that lie apart give 0 with
// this one unchanged.
int CCA_RectF::Intersect(const CCA_RectF& a, const CCA_RectF& b) {
  const float widths = (a.right - a.left) + (b.right - b.left);
  const float heights = (a.bottom - a.top) + (b.bottom - b.top);
  if (widths < std::fabs((a.left + a.right) - (b.left + b.right)) ||
      heights < std::fabs((a.top + a.bottom) - (b.top + b.bottom)))
    return 0;
  left = std::max(a.left, b.left);
  top = std::max(a.top, b.top);
  right = std::min(a.right, b.right);
  bottom = std::min(a.bottom, b.bottom);
  return 1;
}

// When the two lie apart this rectangle keeps its old value, so callers have to check the result.
int CCA_RectF::Intersect(const CCA_RectF& other) {
  CCA_RectF self = *this;
  return Intersect(self, other);
}

int CCA_RectF::Union(const CCA_RectF& a, const CCA_RectF& b) {
  left = std::min(a.left, b.left);
  top = std::min(a.top, b.top);
  right = std::max(a.right, b.right);
  bottom = std::max(a.bottom, b.bottom);
  return 1;
}

// Covers every pixel the rectangle touches: {0.2, 0.2, 1.1, 1.1} gives {0, 0, 2, 2}, where
// GetRoundRect gives {0, 0, 1, 1}.
CCA_Rect CCA_RectF::GetOuterRect() const {
  CCA_RectF n = *this;
  n.Normalize();
  return CCA_Rect(ToInt(std::floor(n.left)), ToInt(std::floor(n.top)), ToInt(std::ceil(n.right)),
                  ToInt(std::ceil(n.bottom)));
}

CCA_Rect CCA_RectF::GetRoundRect() const {
  CCA_RectF n = *this;
  n.Normalize();
  return CCA_Rect(RoundHalfAway(n.left), RoundHalfAway(n.top), RoundHalfAway(n.right),
                  RoundHalfAway(n.bottom));
}
