// Span sets and the rasterising of lines, polygons and ellipses.
#include "gdi/spans.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace w32 {
namespace gdi {

// Shapes are turned into rows of half-open pixel runs that can be clipped, shifted, merged and cut
// from one another. The Add functions append raw runs, and Normalize then sorts them and fuses
// overlaps so that a pixel is held once. Subtract walks two sets in step and relies on that sorted
// form on both sides. Polygons, ellipses and lines wider than 3 are normalized before they return,
// while thin lines, dashes and the plain rectangles are not, so a caller must normalize those
// before subtracting.
void SpanSet::Add(int y, int x0, int x1) {
  if (x1 > x0) spans_.push_back(Span{y, x0, x1});
}

void SpanSet::AddRect(int left, int top, int right, int bottom) {
  for (int y = top; y < bottom; ++y) Add(y, left, right);
}

void SpanSet::Normalize() {
  std::sort(spans_.begin(), spans_.end(), [](const Span& a, const Span& b) {
    return a.y != b.y ? a.y < b.y : a.x0 < b.x0;
  });
  std::vector<Span> out;
  for (const Span& s : spans_) {
    // Touching counts as overlap: [0, 3) and [3, 5) become [0, 5). The max below keeps a contained
    // run from shortening the one around it, as [2, 4) would after [0, 9).
    if (!out.empty() && out.back().y == s.y && s.x0 <= out.back().x1) {
      out.back().x1 = std::max(out.back().x1, s.x1);
    } else {
      out.push_back(s);
    }
  }
  spans_.swap(out);
}

// Cuts each run from left to right, with x as the start of what is still uncovered. [0, 10) less
// [2, 4) and [6, 12) emits [0, 2), then [4, 6), and x ends at 12, so no tail is left. The result
// stays sorted.
void SpanSet::Subtract(const SpanSet& other) {
  std::vector<Span> out;
  size_t j = 0;
  const auto& cut = other.spans_;
  for (const Span& s : spans_) {
    while (j < cut.size() && cut[j].y < s.y) ++j;
    int x = s.x0;
    // k starts again at j for each run, because one cut can reach across several runs of the same
    // row.
    for (size_t k = j; k < cut.size() && cut[k].y == s.y; ++k) {
      if (cut[k].x1 <= x) continue;
      if (cut[k].x0 >= s.x1) break;
      if (cut[k].x0 > x) out.push_back(Span{s.y, x, cut[k].x0});
      x = std::max(x, cut[k].x1);
      if (x >= s.x1) break;
    }
    if (x < s.x1) out.push_back(Span{s.y, x, s.x1});
  }
  spans_.swap(out);
}

void SpanSet::Clip(const RECT& c) {
  std::vector<Span> out;
  for (const Span& s : spans_) {
    if (s.y < c.top || s.y >= c.bottom) continue;
    int x0 = std::max<int>(s.x0, c.left), x1 = std::min<int>(s.x1, c.right);
    if (x1 > x0) out.push_back(Span{s.y, x0, x1});
  }
  spans_.swap(out);
}

void SpanSet::Offset(int dx, int dy) {
  for (Span& s : spans_) {
    s.y += dy;
    s.x0 += dx;
    s.x1 += dx;
  }
}

void SpanSet::Merge(const SpanSet& other) {
  spans_.insert(spans_.end(), other.spans_.begin(), other.spans_.end());
  Normalize();
}

namespace {

// Calls fn(x, y) for each pixel of the Bresenham line from (x0, y0) to
// (x1, y1); the last pixel only when asked.
template <class Fn>
void WalkLine(int x0, int y0, int x1, int y1, bool includeLast, Fn fn) {
  // dy is kept negative so that err can hold the sum of both distances. Both tests below use the
  // e2 taken before either update, which allows a diagonal step: (0, 0) to (3, 1) visits (0, 0),
  // (1, 0), (2, 1), (3, 1).
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    bool last = x0 == x1 && y0 == y1;
    if (last && !includeLast) break;
    fn(x0, y0);
    if (last) break;
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

// The rows of a disc of diameter `width` centred on a pixel: each row's
// offset and its run [x0, x1) relative to the centre.
struct DiscRow {
  int dy, x0, x1;
};

std::vector<DiscRow> DiscRows(int width) {
  std::vector<DiscRow> rows;
  const double r = width / 2.0;
  const double shift = width % 2 == 0 ? 0.5 : 0.0;  // even discs centre between pixels
  // Division truncates towards zero, so width 3 gives -1..1 and width 4 gives -1..2, which is
  // width offsets in both cases.
  const int lo = -(width - 1) / 2, hi = width / 2;
  for (int dy = lo; dy <= hi; ++dy) {
    double cy = dy - shift;
    // last < first marks a row in which no pixel has been found yet.
    int first = 0, last = -1;
    for (int dx = lo; dx <= hi; ++dx) {
      double cx = dx - shift;
      if (cx * cx + cy * cy <= r * r + 1e-9) {
        if (last < first) first = dx;
        last = dx;
      }
    }
    if (last >= first) rows.push_back(DiscRow{dy, first, last + 1});
  }
  return rows;
}

}  // namespace

void AddLine(SpanSet* set, int x0, int y0, int x1, int y1, int width, bool includeLast) {
  if (width <= 1) {
    WalkLine(x0, y0, x1, y1, includeLast, [&](int x, int y) { set->Add(y, x, x + 1); });
    return;
  }
  // Axis-aligned wide lines are exact rectangles with round-free square
  // ends (what a round cap of this size covers on the pixel grid).
  if (y0 == y1 || x0 == x1) {
    int lo = -(width - 1) / 2, hi = width / 2;
    int l = std::min(x0, x1), r = std::max(x0, x1), t = std::min(y0, y1), b = std::max(y0, y1);
    // At widths 2 and 3 the disc covers its whole square, so the rectangle equals the stamped
    // result. At width 4 the corners drop out (1.5² + 1.5² = 4.5 > 4), and the disc has to be
    // walked.
    if (width <= 3) {
      set->AddRect(l + lo, t + lo, r + hi + 1, b + hi + 1);
      return;
    }
  }
  const auto rows = DiscRows(width);
  // Wide lines ignore includeLast. Neighbouring stamps overlap heavily, hence the Normalize
  // afterwards.
  WalkLine(x0, y0, x1, y1, true, [&](int x, int y) {
    for (const DiscRow& row : rows) set->Add(y + row.dy, x + row.x0, x + row.x1);
  });
  set->Normalize();
}

int AddDashedLine(SpanSet* on, SpanSet* off, int x0, int y0, int x1, int y1,
                  const std::vector<int>& pattern, int phase) {
  int total = 0;
  for (int p : pattern) total += p;
  // An empty or all-zero pattern would divide by zero below, so the line is drawn solid and the
  // phase is left as it was.
  if (total <= 0) {
    AddLine(on, x0, y0, x1, y1, 1, false);
    return phase;
  }
  WalkLine(x0, y0, x1, y1, false, [&](int x, int y) {
    // Finds the pattern entry under this pixel; even entries are dashes. With {3, 1}, phase 5
    // gives pos 1 in entry 0 (on), and phase 7 gives pos 3, which moves on to entry 1 (off).
    int pos = phase % total, k = 0;
    while (pos >= pattern[static_cast<size_t>(k)]) pos -= pattern[static_cast<size_t>(k++)];
    (k % 2 == 0 ? on : off)->Add(y, x, x + 1);
    ++phase;
  });
  return phase;
}

void AddPolygon(SpanSet* set, const POINT* pts, int n, bool winding) {
  if (n < 3) return;
  int top = pts[0].y, bottom = pts[0].y;
  for (int i = 1; i < n; ++i) {
    top = std::min<int>(top, pts[i].y);
    bottom = std::max<int>(bottom, pts[i].y);
  }
  struct Cross {
    double x;
    int dir;
  };
  std::vector<Cross> xs;
  for (int y = top; y < bottom; ++y) {
    // Vertices have whole coordinates, so a row's centre line never passes through one and no
    // corner is counted twice.
    double cy = y + 0.5;
    xs.clear();
    for (int i = 0; i < n; ++i) {
      const POINT& a = pts[i];
      const POINT& b = pts[(i + 1) % n];
      // A horizontal edge never crosses a centre line, and it would divide by zero below.
      if (a.y == b.y) continue;
      double ymin = std::min(a.y, b.y), ymax = std::max(a.y, b.y);
      if (cy < ymin || cy >= ymax) continue;
      double x = a.x + (cy - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y);
      xs.push_back(Cross{x, b.y > a.y ? 1 : -1});
    }
    std::sort(xs.begin(), xs.end(), [](const Cross& p, const Cross& q) { return p.x < q.x; });
    int wind = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      wind += xs[i].dir;
      // For two nested squares wound the same way, wind runs 1, 2, 1, 0, so the winding rule fills
      // the middle and the alternating rule leaves it open.
      bool inside = winding ? wind != 0 : (i % 2 == 0);
      if (!inside) continue;
      // Pixels whose centre x + 0.5 lies in [xs[i], xs[i+1]).
      int x0 = static_cast<int>(std::ceil(xs[i].x - 0.5));
      // The same rounding at both ends lets shapes that share an edge meet without gap or overlap:
      // a crossing at 1.75 gives 2, as pixel 1 has its centre at 1.5.
      int x1 = static_cast<int>(std::ceil(xs[i + 1].x - 0.5));
      set->Add(y, x0, x1);
    }
  }
  set->Normalize();
}

namespace {

void AddEllipseScaled(SpanSet* set, double cx, double cy, double a, double b, int top,
                      int bottom) {
  if (a <= 0 || b <= 0) return;
  for (int y = top; y < bottom; ++y) {
    double t = (y - cy) / b;
    double q = 1.0 - t * t;
    if (q < 0) continue;
    double half = a * std::sqrt(q);
    // The small tolerance keeps pixels that lie exactly on the edge from being lost to
    // floating-point error.
    int x0 = static_cast<int>(std::ceil(cx - half - 1e-9));
    int x1 = static_cast<int>(std::floor(cx + half + 1e-9)) + 1;
    set->Add(y, x0, x1);
  }
}

}  // namespace

void AddEllipse(SpanSet* set, int left, int top, int right, int bottom) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  double cx = (left + right - 1) / 2.0, cy = (top + bottom - 1) / 2.0;
  // The extra 0.5 reaches the outer edge of the border pixels. A 5 x 5 box has centre 2 and a =
  // 2.5: row 2 gives [0, 5) and row 0 gives [1, 4).
  double a = (right - left - 1) / 2.0 + 0.5, b = (bottom - top - 1) / 2.0 + 0.5;
  AddEllipseScaled(set, cx, cy, a, b, top, bottom);
  set->Normalize();
}

void AddEllipseRing(SpanSet* set, int left, int top, int right, int bottom, int width) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  if (width < 1) width = 1;
  double cx = (left + right - 1) / 2.0, cy = (top + bottom - 1) / 2.0;
  double a = (right - left - 1) / 2.0, b = (bottom - top - 1) / 2.0;
  double h = width / 2.0;
  SpanSet outer, inner;
  // The pen reaches half its width outside the box, so the outer scan takes in extra rows. Once
  // the pen is too thick for a hole, the inner axes are zero or less, the inner set stays empty
  // and the ring is solid.
  AddEllipseScaled(&outer, cx, cy, a + h, b + h, top - width, bottom + width);
  AddEllipseScaled(&inner, cx, cy, a - h, b - h, top, bottom);
  outer.Normalize();
  inner.Normalize();
  outer.Subtract(inner);
  set->Merge(outer);
}

}  // namespace gdi
}  // namespace w32
