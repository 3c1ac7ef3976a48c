// Integer rectangle {left, top, right, bottom}; device pixels in the
// renderer. Right and bottom are exclusive.
#pragma once

#include <cstdint>

class CCA_Rect {
 public:
  CCA_Rect() = default;
  CCA_Rect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}

  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool IsEmpty() const { return right - left <= 0 || bottom - top <= 0; }
  bool Contains(int32_t x, int32_t y) const { return left <= x && x < right && top <= y && y < bottom; }
  bool operator==(const CCA_Rect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const CCA_Rect& o) const { return !(*this == o); }
  void Offset(int32_t dx, int32_t dy);
  // This becomes the overlap of a and b and the result is 1; when the two
  // lie apart the result is 0 and this is unchanged. Rectangles that only
  // touch overlap with zero width or height.
  int Intersect(const CCA_Rect& a, const CCA_Rect& b);
  // This becomes the overlap with other; an empty overlap makes all four
  // coordinates 0 and gives false.
  bool Intersect(const CCA_Rect& other);
  // This becomes the bounding box of a and b; returns 1.
  int Union(const CCA_Rect& a, const CCA_Rect& b);

  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};
