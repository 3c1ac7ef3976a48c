/*
 * Stores a path as one flat array of points, where the first slot of a segment carries its kind
 * and the slots after it are added with flags 0. Code that treats kinds differently must therefore
 * step by whole segments, as Transform does. Arc segments also keep radii, rotation and switches
 * in coordinate slots, so not every slot is a position. The shape tests at the end compare
 * coordinates within a small absolute tolerance.
 */
#include "base/cca_path.h"

#include <algorithm>
#include <cmath>

#include "base/cca_matrix.h"

namespace {

constexpr float kTolerance = 0.0001f;

bool Near(float a, float b) { return std::fabs(a - b) <= kTolerance; }

}  // namespace

int CA_PathSegmentLength(int kind) {
  switch (kind) {
    case CA_PATH_QUAD:
      return 2;
    case CA_PATH_CUBIC:
      return 3;
    case CA_PATH_ARC:
      return 4;
    default:
      // Moves, lines and unknown kinds count as one slot, so a walk by this length keeps
      // advancing.
      return 1;
  }
}

void CCA_Path::Append(float x, float y, int flags) {
  const int n = m_points.GetSize();
  // When the array cannot grow, the point is dropped and the caller is not told.
  if (!m_points.SetSize(n + 1)) return;
  m_points[n] = CCA_PathPoint{x, y, flags};
}

// Does not grow the array: index must be below the count, which SetPointCount can set beforehand.
void CCA_Path::SetPoint(int index, float x, float y, int flags) { m_points[index] = CCA_PathPoint{x, y, flags}; }

void CCA_Path::SetPointCount(int n) { m_points.SetSize(n); }

void CCA_Path::StartFigure(float x, float y) { Append(x, y, CA_PATH_MOVE | CA_PATH_FIGURE); }

void CCA_Path::MoveTo(float x, float y) { Append(x, y, CA_PATH_MOVE); }

void CCA_Path::LineTo(float x, float y) { Append(x, y, CA_PATH_LINE); }

void CCA_Path::QuadTo(float cx, float cy, float x, float y) {
  Append(cx, cy, CA_PATH_QUAD);
  Append(x, y, 0);
}

void CCA_Path::CubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y) {
  Append(c1x, c1y, CA_PATH_CUBIC);
  Append(c2x, c2y, 0);
  Append(x, y, 0);
}

// Uses four slots: (rx, ry), (rotation, largeArc), (sweep, 0) and (x, y). Transform relies on this
// order.
void CCA_Path::ArcTo(float rx, float ry, float rotation, int largeArc, int sweep, float x, float y) {
  Append(rx, ry, CA_PATH_ARC);
  Append(rotation, static_cast<float>(largeArc), 0);
  Append(static_cast<float>(sweep), 0, 0);
  Append(x, y, 0);
}

void CCA_Path::ClosePath() {
  const int n = m_points.GetSize();
  // The flag goes on the last slot, which for a curve is its end point and not the slot holding
  // the kind.
  if (n > 0) m_points[n - 1].flags |= CA_PATH_CLOSE;
}

void CCA_Path::AppendRect(const CCA_RectF& rect) {
  MoveTo(rect.left, rect.top);
  LineTo(rect.right, rect.top);
  LineTo(rect.right, rect.bottom);
  Append(rect.left, rect.bottom, CA_PATH_LINE | CA_PATH_CLOSE);
}

void CCA_Path::AppendPoints(const CCA_Path* other) {
  if (!other) return;
  const int add = other->GetPointCount();
  if (add == 0) return;
  const int n = m_points.GetSize();
  if (!m_points.SetSize(n + add)) return;
  // other may be this path: its points are read from the grown array.
  const CCA_PathPoint* src = other == this ? m_points.GetData() : other->GetPoints();
  std::copy(src, src + add, m_points.GetData() + n);
}

void CCA_Path::AppendPath(const CCA_Path* other, const CCA_Matrix* matrix) {
  if (!other) return;
  // Taken before appending, so only the added points are mapped, even when a path is appended to
  // itself.
  const int first = m_points.GetSize();
  AppendPoints(other);
  if (!matrix) return;
  for (int i = first; i < m_points.GetSize(); ++i) matrix->TransformPoint(m_points[i].x, m_points[i].y);
}

void CCA_Path::Copy(const CCA_Path* other) {
  if (!other || other == this) return;
  m_points.Copy(other->m_points);
}

void CCA_Path::Transform(const CCA_Matrix* matrix) {
  if (!matrix) return;
  const int n = m_points.GetSize();
  int i = 0;
  while (i < n) {
    const int kind = m_points[i].Kind();
    switch (kind) {
      case CA_PATH_MOVE:
      case CA_PATH_LINE:
      case CA_PATH_QUAD:
      case CA_PATH_CUBIC: {
        // Clips a segment cut short by the end of the array: a cubic starting at slot 5 of 7 maps
        // two slots, not three.
        const int len = std::min(CA_PathSegmentLength(kind), n - i);
        for (int k = 0; k < len; ++k) matrix->TransformPoint(m_points[i + k].x, m_points[i + k].y);
        i += CA_PathSegmentLength(kind);
        break;
      }
      case CA_PATH_ARC:
        // Radii are lengths, so they are scaled without the translation; only the fourth slot is
        // mapped as a point. Rotation, largeArc and sweep keep their values.
        m_points[i].x = matrix->TransformDistance(m_points[i].x);
        m_points[i].y = matrix->TransformDistance(m_points[i].y);
        if (i + 3 < n) matrix->TransformPoint(m_points[i + 3].x, m_points[i + 3].y);
        i += 4;
        break;
      default:
        ++i;
        break;
    }
  }
}

CCA_RectF CCA_Path::GetBoundingBox() const {
  const int n = m_points.GetSize();
  if (n == 0) return CCA_RectF();
  // Curve control points count as well, so the box can be larger than the drawn curve.
  CCA_RectF box(m_points[0].x, m_points[0].y, m_points[0].x, m_points[0].y);
  for (int i = 1; i < n; ++i) {
    const CCA_PathPoint& p = m_points[i];
    box.left = std::min(box.left, p.x);
    box.right = std::max(box.right, p.x);
    box.top = std::min(box.top, p.y);
    box.bottom = std::max(box.bottom, p.y);
  }
  return box;
}

bool CCA_Path::IsRectangle() const {
  const int n = m_points.GetSize();
  if (n != 4 && n != 5) return false;
  const CCA_PathPoint* p = m_points.GetData();
  // The edge from the fourth point back to the first is tested here, the other three in the loop.
  // Each edge must keep x or y constant within the tolerance, and a fifth point must repeat the
  // first.
  if (!Near(p[3].x, p[0].x) && !Near(p[3].y, p[0].y)) return false;
  if (n == 5 && !(Near(p[4].x, p[0].x) && Near(p[4].y, p[0].y))) return false;
  for (int i = 1; i <= 3; ++i) {
    if (p[i].Kind() != CA_PATH_LINE) return false;
    if (!Near(p[i].x, p[i - 1].x) && !Near(p[i].y, p[i - 1].y)) return false;
  }
  return true;
}

bool CCA_Path::IsRect(const CCA_Matrix* matrix, CCA_RectF* rect) const {
  if (matrix) {
    // Tests a mapped copy, so rect comes out in mapped coordinates and this path stays unchanged.
    // A square turned by 45 degrees fails, as its edges are no longer parallel to the axes.
    CCA_Path mapped;
    mapped.AppendPath(this, matrix);
    return mapped.IsRect(nullptr, rect);
  }
  if (!IsRectangle()) return false;
  if (rect) {
    const CCA_PathPoint* p = m_points.GetData();
    *rect = CCA_RectF(p[0].x, p[2].y, p[2].x, p[0].y);
    // Points 0 and 2 are opposite corners, but the path may start at any corner, so the sides can
    // be reversed until this call.
    rect->Normalize();
  }
  return true;
}

bool CCA_Path::IsBoxOutline() const {
  const int n = m_points.GetSize();
  if (n < 4) return false;
  const CCA_PathPoint* p = m_points.GetData();
  if (p[0].Kind() != CA_PATH_MOVE) return false;
  for (int i = 1; i < n; ++i)
    if (p[i].Kind() != CA_PATH_LINE) return false;
  float minX = p[1].x, maxX = p[1].x, minY = p[1].y, maxY = p[1].y;
  for (int i = 2; i < n; ++i) {
    minX = std::min(minX, p[i].x);
    maxX = std::max(maxX, p[i].x);
    minY = std::min(minY, p[i].y);
    maxY = std::max(maxY, p[i].y);
  }
  for (int i = 1; i < n; ++i) {
    // A point passes if it shares x or y with one of the extremes. For extremes 0..10 by 0..8, (5,
    // 0) passes and (5, 4) makes the test fail.
    const bool onSide = Near(p[i].x, minX) || Near(p[i].x, maxX) || Near(p[i].y, minY) || Near(p[i].y, maxY);
    if (!onSide) return false;
  }
  return true;
}
