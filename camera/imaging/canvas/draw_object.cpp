// The drawing objects' shared base and helpers.
#include "imaging/canvas/draw_object.h"

#include "imaging/canvas/canvas_geometry.h"

#include <algorithm>
#include <cstdint>

namespace mvcam {

RECT BoundingRectOfPoints(const std::vector<PointF>& points, float z) {
  if (points.empty()) return RECT{0, 0, 0, 0};
  // Start values beyond the expected coordinates, so the first point replaces all four; this holds
  // for zoomed coordinates within -50000..50000.
  LONG minX = 50000, minY = 50000, maxX = -50000, maxY = -50000;
  for (const PointF& p : points) {
    LONG x = RoundHalfAway(p.x * z), y = RoundHalfAway(p.y * z);
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
  }
  // Right and bottom are the outermost points themselves, not one past them, so a single point
  // gives a rectangle of zero size.
  return RECT{minX, minY, maxX, maxY};
}

// Works in unzoomed picture coordinates and keeps fractions, unlike BoundingRectOfPoints.
PointBounds BoundsOfPoints(const std::vector<PointF>& points) {
  if (points.empty()) return PointBounds{0, 0, 0, 0};
  PointBounds b{50000, -50000, 50000, -50000};
  for (const PointF& p : points) {
    b.minX = std::min(b.minX, p.x);
    b.maxX = std::max(b.maxX, p.x);
    b.minY = std::min(b.minY, p.y);
    b.maxY = std::max(b.maxY, p.y);
  }
  return b;
}

// Draws the source unscaled, cut to the box and to the target. (x0, y0) is the target's origin in
// the box's coordinates: left 120 with x0 100 starts at target column 20. `alpha` is the weight of
// the target, so 0 puts the source over it and 1 leaves it as it was.
void BlendKeyed(const w32::Image& source, w32::Image& target, int x0, int y0, int left, int top,
                int right, int bottom, float alpha) {
  if (source.IsNull() || target.IsNull() || source.GetBPP() != 24 || target.GetBPP() != 24)
    return;
  const int rows = std::min(bottom - top, source.GetHeight());
  const int cols = std::min(right - left, source.GetWidth());
  const int tw = target.GetWidth(), th = target.GetHeight();
  for (int i = 0; i < rows; ++i) {
    int ty = top + i - y0;
    if (ty < 0 || ty >= th) continue;
    // Asking for the address of each row keeps row padding and row order out of the arithmetic.
    const auto* src = static_cast<const uint8_t*>(source.GetPixelAddress(0, i));
    auto* dst = static_cast<uint8_t*>(target.GetPixelAddress(0, ty));
    for (int j = 0; j < cols; ++j) {
      int tx = left + j - x0;
      if (tx < 0 || tx >= tw) continue;
      const uint8_t* s = src + j * 3;
      // Exactly (100, 100, 100) is the transparent colour; a source pixel that happens to have it
      // is not drawn.
      if (s[0] == 100 && s[1] == 100 && s[2] == 100) continue;
      uint8_t* d = dst + tx * 3;
      // With alpha 0.25, a target value of 200 and a source value of 40 give 50 + 30 = 80. Alpha
      // must stay within 0..1 for the result to fit a byte.
      for (int ch = 0; ch < 3; ++ch)
        d[ch] = static_cast<uint8_t>(alpha * d[ch] + (1 - alpha) * s[ch]);
    }
  }
}

bool CDrawObject::HitTest(int, int, float) { return false; }

void CDrawObject::OnZoomChanged(float) {}

// Returns the previous state, so a caller can tell whether anything changed.
bool CDrawObject::SetSelected(bool selected) {
  bool old = m_selected;
  m_selected = selected;
  return old;
}

// A clockwise turn, with y pointing down. The rectangle is the picture's before the turn and
// serves for its size alone: at height 100, (10, 0) goes to (99, 10). The -1 maps the last row to
// column 0.
void CDrawObject::RotatePoints90(int, int top, int, int bottom) {
  for (PointF& p : m_points) p = PointF{static_cast<float>(bottom - top - 1) - p.y, p.x};
}

// Undoes RotatePoints90 when given the turned picture's rectangle: at width 100, (99, 10) returns
// to (10, 0).
void CDrawObject::RotatePoints270(int left, int, int right, int) {
  for (PointF& p : m_points) p = PointF{p.y, static_cast<float>(right - left - 1) - p.x};
}

void CDrawObject::RotatePoints180(int left, int top, int right, int bottom) {
  for (PointF& p : m_points)
    p = PointF{static_cast<float>(right - left - 1) - p.x, static_cast<float>(bottom - top - 1) - p.y};
}

}  // namespace mvcam
