// Float rectangle {left, top, right, bottom}. OFD boxes (x, y, width,
// height) convert to and from it in the attribute codecs.
#pragma once

#include "base/cca_rect.h"

class CCA_RectF {
 public:
  CCA_RectF() = default;
  CCA_RectF(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}

  void Set(float l, float t, float r, float b);
  float Width() const { return right - left; }
  float Height() const { return bottom - top; }
  // Swaps so that left <= right and top <= bottom.
  void Normalize();
  // Both the width and the height within 0.0001 of zero (a zero-width
  // rectangle with a real height is not empty).
  bool IsEmpty() const;
  // All four coordinates within 0.0001 of zero.
  bool IsZero() const;
  void Offset(float dx, float dy);
  int Intersect(const CCA_RectF& a, const CCA_RectF& b);
  int Intersect(const CCA_RectF& other);
  int Union(const CCA_RectF& a, const CCA_RectF& b);
  bool operator==(const CCA_RectF& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const CCA_RectF& o) const { return !(*this == o); }
  // Normalised, then floor(left), floor(top), ceil(right), ceil(bottom).
  CCA_Rect GetOuterRect() const;
  // Normalised, then each coordinate rounded half away from zero.
  CCA_Rect GetRoundRect() const;

  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
};
