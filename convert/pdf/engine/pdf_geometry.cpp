// Matrices, rectangles and paths of the page level.
#include <algorithm>
#include <cmath>

#include "pdf/engine/pdf_page.h"

namespace pdf_engine {

// Affine matrices here act on row vectors, so Concat(m, n) applies m first and n second: scaling
// by 2 and then moving by 10 takes x = 3 to 16. Path keeps its figures in one flat point list,
// where figure_ is the index of the current figure's move, open_ says a pen position exists and
// closed_ says that figure has ended. LineTo and CurveTo go through StartFigureIfNeeded, so they
// may follow a Close directly. Bounds, Transformed and IsRect read the finished list.
Matrix Concat(const Matrix& m, const Matrix& n) {
  return {m.a * n.a + m.b * n.c,       m.a * n.b + m.b * n.d,
          m.c * n.a + m.d * n.c,       m.c * n.b + m.d * n.d,
          m.e * n.a + m.f * n.c + n.e, m.e * n.b + m.f * n.d + n.f};
}

void TransformPoint(const Matrix& m, double* x, double* y) {
  // Both inputs are saved first, because *x is overwritten before the new y is computed from it.
  double px = *x, py = *y;
  *x = m.a * px + m.c * py + m.e;
  *y = m.b * px + m.d * py + m.f;
}

Rect TransformRect(const Matrix& m, const Rect& r) {
  // All four corners are mapped, since a rotation can put a different corner at each extreme: a
  // quarter turn with x' = -y, y' = x takes (0, 0, 2, 1) to (-1, 0, 0, 2).
  double xs[4] = {r.left, r.right, r.right, r.left};
  double ys[4] = {r.bottom, r.bottom, r.top, r.top};
  for (int i = 0; i < 4; ++i) TransformPoint(m, &xs[i], &ys[i]);
  return {*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4),
          *std::max_element(xs, xs + 4), *std::max_element(ys, ys + 4)};
}

bool Invert(const Matrix& m, Matrix* out) {
  double det = m.a * m.d - m.b * m.c;
  // A NaN determinant passes the first comparison and is caught by isfinite. On false *out is left
  // untouched.
  if (std::fabs(det) < 1e-12 || !std::isfinite(det)) return false;
  Matrix inv;
  inv.a = m.d / det;
  inv.b = -m.b / det;
  inv.c = -m.c / det;
  inv.d = m.a / det;
  // The inverse offset is the negated offset sent through the inverse linear part: a scale of 2
  // with e = 10 gives (0 - 2 * 10) / 4 = -5.
  inv.e = (m.c * m.f - m.d * m.e) / det;
  inv.f = (m.b * m.e - m.a * m.f) / det;
  *out = inv;
  return true;
}

Rect Union(const Rect& a, const Rect& b) {
  // An empty rectangle gets no special treatment; its coordinates still stretch the result.
  return {std::min(a.left, b.left), std::min(a.bottom, b.bottom),
          std::max(a.right, b.right), std::max(a.top, b.top)};
}

Rect RectFromCorners(double x1, double y1, double x2, double y2) {
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2),
          std::max(y1, y2)};
}

Rect Intersect(const Rect& a, const Rect& b) {
  // Without overlap the edges cross: spans 0..2 and 3..5 give left 3 and right 2. A result that
  // counts as empty is replaced by the default Rect below.
  Rect r{std::max(a.left, b.left), std::max(a.bottom, b.bottom),
         std::min(a.right, b.right), std::min(a.top, b.top)};
  if (r.Empty()) return {};
  return r;
}

// A line or curve without a figure under way starts one where the pen is
// (the last figure's start after a close), as a renderer would.
bool Path::StartFigureIfNeeded(double x, double y) {
  if (open_ && !closed_) return false;
  if (open_ && closed_) {
    const PathPoint& start = points_[figure_];
    MoveTo(start.x, start.y);
  } else {
    MoveTo(x, y);
  }
  return true;
}

void Path::MoveTo(double x, double y) {
  // A move right after a move replaces it: the first has drawn nothing.
  if (open_ && !closed_ && points_.size() == figure_ + 1) {
    points_.back() = {x, y, kPointMove};
    return;
  }
  // Taken before the push, so that it indexes the move about to be added.
  figure_ = points_.size();
  points_.push_back({x, y, kPointMove});
  open_ = true;
  closed_ = false;
}

void Path::LineTo(double x, double y) {
  // Without any current point a line only places the pen.
  bool had_pen = open_;
  // had_pen is read beforehand because this call sets open_.
  StartFigureIfNeeded(x, y);
  if (had_pen) points_.push_back({x, y, kPointLine});
}

void Path::CurveTo(double x1, double y1, double x2, double y2, double x3,
                   double y3) {
  // With no pen the curve starts at its own first control point, and unlike a line it is still
  // added.
  StartFigureIfNeeded(x1, y1);
  points_.push_back({x1, y1, kPointBezier});
  points_.push_back({x2, y2, kPointBezier});
  points_.push_back({x3, y3, kPointBezier});
}

void Path::Close() {
  if (!open_ || closed_) return;
  const PathPoint start = points_[figure_];
  PathPoint& last = points_.back();
  // The comparison is exact. An open triangle (0,0), (1,0), (1,1) gains a fourth point back at
  // (0,0); one already drawn back by a line only has that line's flag changed.
  if (last.x != start.x || last.y != start.y) {
    points_.push_back({start.x, start.y, kPointCloseLine});
  } else if (last.flag == kPointLine) {
    last.flag = kPointCloseLine;
  } else {
    // The pen is back at the start after a curve, or never left it.
    points_.push_back({start.x, start.y, kPointClose});
  }
  closed_ = true;
}

void Path::AppendRect(double x, double y, double w, double h) {
  MoveTo(x, y);
  LineTo(x + w, y);
  LineTo(x + w, y + h);
  LineTo(x, y + h);
  Close();
}

Rect Path::Bounds() const {
  if (points_.empty()) return {};
  // Seeding from the first point keeps the origin out of the box. Bezier control points count too,
  // so the box of a curve may be larger than the curve.
  Rect r{points_[0].x, points_[0].y, points_[0].x, points_[0].y};
  for (const PathPoint& p : points_) {
    r.left = std::min(r.left, p.x);
    r.right = std::max(r.right, p.x);
    r.bottom = std::min(r.bottom, p.y);
    r.top = std::max(r.top, p.y);
  }
  return r;
}

Path Path::Transformed(const Matrix& m) const {
  Path out = *this;
  for (PathPoint& p : out.points_) TransformPoint(m, &p.x, &p.y);
  return out;
}

bool Path::IsRect(Rect* rect) const {
  // move and three lines, then perhaps a line back onto the start
  size_t n = points_.size();
  // Five points is what AppendRect produces; four is the same outline left open.
  if (n != 4 && n != 5) return false;
  if (points_[0].flag != kPointMove) return false;
  for (size_t i = 1; i < n; ++i)
    if ((points_[i].flag & ~kPointClose) != kPointLine) return false;
  if (n == 5 && (points_[4].x != points_[0].x || points_[4].y != points_[0].y))
    return false;
  // The modulo brings in the side from point 3 back to point 0, so an open outline must also have
  // an axis-parallel closing side.
  for (size_t i = 0; i < 4; ++i) {
    const PathPoint& p = points_[i];
    const PathPoint& q = points_[(i + 1) % 4];
    if (p.x != q.x && p.y != q.y) return false;
  }
  Rect r = Bounds();
  // A rectangle without area is refused. rect may be null when just the answer is wanted.
  if (r.Empty()) return false;
  if (rect) *rect = r;
  return true;
}

}  // namespace pdf_engine
