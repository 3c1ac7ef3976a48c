/*
 * Composes, inverts and applies affine maps held in six floats. Concat and Invert work out all six
 * new values before storing them through Set, because each result needs the old ones. The two
 * tests for simple matrices use an absolute tolerance of 0.001, while operator== compares exactly.
 */
#include "base/cca_matrix.h"

#include <algorithm>
#include <cmath>

void CCA_Matrix::Set(float a_, float b_, float c_, float d_, float e_, float f_) {
  a = a_;
  b = b_;
  c = c_;
  d = d_;
  e = e_;
  f = f_;
}

void CCA_Matrix::Translate(float x, float y) {
  e += x;
  f += y;
}

void CCA_Matrix::Concat(const CCA_Matrix& m) { Concat(m.a, m.b, m.c, m.d, m.e, m.f); }

// The translation already present goes through the second matrix too: a shift of 10 followed by a
// scale of 2 gives e = 10 * 2 = 20.
void CCA_Matrix::Concat(float a2, float b2, float c2, float d2, float e2, float f2) {
  const float na = a * a2 + b * c2;
  const float nb = a * b2 + b * d2;
  const float nc = c * a2 + d * c2;
  const float nd = c * b2 + d * d2;
  const float ne = e * a2 + f * c2 + e2;
  const float nf = e * b2 + f * d2 + f2;
  Set(na, nb, nc, nd, ne, nf);
}

CCA_PointF CCA_Matrix::TransformPoint(const CCA_PointF& p) const {
  return CCA_PointF(a * p.x + c * p.y + e, b * p.x + d * p.y + f);
}

void CCA_Matrix::TransformPoint(float& x, float& y) const {
  const float nx = a * x + c * y + e;
  const float ny = b * x + d * y + f;
  x = nx;
  y = ny;
}

void CCA_Matrix::TransformPoint(double& x, double& y) const {
  const double nx = a * x + c * y + e;
  const double ny = b * x + d * y + f;
  x = nx;
  y = ny;
}

CCA_RectF CCA_Matrix::TransformRect(const CCA_RectF& r) const {
  CCA_PointF pts[4] = {TransformPoint(CCA_PointF(r.left, r.top)),
                       TransformPoint(CCA_PointF(r.right, r.top)),
                       TransformPoint(CCA_PointF(r.left, r.bottom)),
                       TransformPoint(CCA_PointF(r.right, r.bottom))};
  // Seeded from a mapped corner, not from zeros, so the origin is not drawn into the box.
  CCA_RectF out(pts[0].x, pts[0].y, pts[0].x, pts[0].y);
  for (const CCA_PointF& p : pts) {
    out.left = std::min(out.left, p.x);
    out.right = std::max(out.right, p.x);
    out.top = std::min(out.top, p.y);
    out.bottom = std::max(out.bottom, p.y);
  }
  return out;
}

// Scales a length by how much the matrix stretches one chosen direction, whose angle comes from
// the lengths of (c, d) and (a, b). With a = d = 2 and b = c = 0 the angle is 45 degrees, x and y
// are both about 1.414, and a distance of 5 becomes 10.
float CCA_Matrix::TransformDistance(float dist) const {
  const float t = std::atan2(std::sqrt(c * c + d * d), std::sqrt(a * a + b * b));
  const float x = a * std::cos(t) + c * std::sin(t);
  const float y = b * std::cos(t) + d * std::sin(t);
  return dist * std::sqrt(x * x + y * y);
}

bool CCA_Matrix::IsTranslateOnly() const {
  return std::fabs(a - 1) < 0.001f && std::fabs(b) < 0.001f && std::fabs(c) < 0.001f &&
         std::fabs(d - 1) < 0.001f;
}

bool CCA_Matrix::IsIdentity() const {
  return IsTranslateOnly() && std::fabs(e) < 0.001f && std::fabs(f) < 0.001f;
}

void CCA_Matrix::MatchRect(const CCA_RectF& dest, const CCA_RectF& src) {
  const float sw = src.left - src.right;
  // Both widths are taken as left minus right, so the signs cancel: src 10..20 onto dest 0..5
  // gives a = -5 / -10 = 0.5 and e = -5. A source width under 0.001 keeps scale 1 to avoid
  // dividing by almost nothing.
  a = std::fabs(sw) < 0.001f ? 1.0f : (dest.left - dest.right) / sw;
  const float sh = src.bottom - src.top;
  d = sh < 0.001f ? 1.0f : (dest.bottom - dest.top) / sh;
  b = c = 0;
  e = dest.left - a * src.left;
  f = dest.bottom - d * src.bottom;
}

void CCA_Matrix::Invert() {
  const float det = a * d - b * c;
  if (det == 0) return;
  const float ia = d / det;
  const float ib = -b / det;
  const float ic = -c / det;
  const float id = a / det;
  const float ie = -(e * ia + f * ic);
  const float iff = -(e * ib + f * id);
  Set(ia, ib, ic, id, ie, iff);
}
