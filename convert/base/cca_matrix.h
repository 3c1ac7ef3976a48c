// 2x3 affine matrix {a, b, c, d, e, f}: a point maps as
//   x' = a*x + c*y + e,  y' = b*x + d*y + f.
#pragma once

#include "base/cca_point_f.h"
#include "base/cca_rect_f.h"

class CCA_Matrix {
 public:
  CCA_Matrix() = default;
  CCA_Matrix(float a_, float b_, float c_, float d_, float e_, float f_)
      : a(a_), b(b_), c(c_), d(d_), e(e_), f(f_) {}

  void Set(float a_, float b_, float c_, float d_, float e_, float f_);
  bool operator==(const CCA_Matrix& m) const {
    return a == m.a && b == m.b && c == m.c && d == m.d && e == m.e && f == m.f;
  }
  bool operator!=(const CCA_Matrix& m) const { return !(*this == m); }

  void Translate(float x, float y);
  // This becomes this followed by m.
  void Concat(const CCA_Matrix& m);
  void Concat(float a2, float b2, float c2, float d2, float e2, float f2);
  CCA_PointF TransformPoint(const CCA_PointF& p) const;
  void TransformPoint(float& x, float& y) const;
  void TransformPoint(double& x, double& y) const;
  // Bounding box of the four mapped corners.
  CCA_RectF TransformRect(const CCA_RectF& r) const;
  float TransformDistance(float dist) const;
  bool IsTranslateOnly() const;
  bool IsIdentity() const;
  // Maps src onto dest (y flipped: src's bottom lands on dest's bottom).
  void MatchRect(const CCA_RectF& dest, const CCA_RectF& src);
  // Inverts in place; unchanged when the determinant is 0.
  void Invert();

  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};
