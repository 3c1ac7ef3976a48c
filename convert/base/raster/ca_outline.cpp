/*
 * Walks a path segment by segment and writes it as straight lines into AGG path storage.
 * CA_AppendOutline reads the points, remembers where the last kept segment ended and hands each
 * segment to an OutlineWriter, which maps and flattens it. Curves are mapped before flattening;
 * arcs are worked out in outline units and mapped vertex by vertex, since a matrix may turn their
 * ellipse into another one.
 */
#include "base/raster/ca_outline.h"

#include <agg_arc.h>
#include <agg_curves.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "base/cca_matrix.h"
#include "base/cca_path.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
constexpr double kArcStep = kPi / 36;  // 5 degrees

// Curves are flattened to within half a device pixel up to this size in
// device pixels; larger ones get kChords chords.
constexpr double kMaxFlattenExtent = 1e5;
constexpr int kChords = 256;

struct Point {
  double x, y;
};

// Far beyond any bitmap; squares of such values stay well within double.
constexpr double kMaxCoordinate = 1e12;

// A NaN comes out as 1e12, because std::min keeps its first argument when the comparison fails.
double Clamp(double v) { return std::max(-kMaxCoordinate, std::min(kMaxCoordinate, v)); }

// Longer side of the points' bounding box. A Bézier curve stays within the hull of its control
// points, so this bounds the curve too. The list must not be empty.
double Extent(std::initializer_list<Point> points) {
  double minX = points.begin()->x, maxX = minX, minY = points.begin()->y, maxY = minY;
  for (const Point& p : points) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  return std::max(maxX - minX, maxY - minY);
}

// MoveTo and LineTo take points already mapped, while Quad, Cubic and Arc take outline points and
// map them themselves. Mixing the two applies the matrix twice or not at all.
class OutlineWriter {
 public:
  OutlineWriter(const CCA_Matrix* matrix, double scale, agg::path_storage& out)
      : m_matrix(matrix), m_scale(scale), m_out(out) {}

  // Mapped points are held within kMaxCoordinate, where the squares the
  // curve and stroke arithmetic takes stay finite.
  Point Map(double x, double y) const {
    if (m_matrix) {
      // Kept apart from x because the next line still needs the unmapped value.
      const double mx = double(m_matrix->a) * x + double(m_matrix->c) * y + m_matrix->e;
      y = double(m_matrix->b) * x + double(m_matrix->d) * y + m_matrix->f;
      x = mx;
    }
    return {Clamp(x), Clamp(y)};
  }

  void MoveTo(const Point& p) { m_out.move_to(p.x, p.y); }
  void LineTo(const Point& p) { m_out.line_to(p.x, p.y); }
  void Close() { m_out.close_polygon(); }

  // Continues the figure with the curve's vertices after its start.
  template <class Curve>
  void AddCurve(Curve& curve) {
    curve.approximation_method(agg::curve_div);
    curve.approximation_scale(m_scale);
    curve.rewind(0);
    double x, y;
    unsigned cmd = curve.vertex(&x, &y);  // the start point
    while (!agg::is_stop(cmd = curve.vertex(&x, &y))) m_out.line_to(x, y);
  }

  // Curves larger than any bitmap (their subdivision depth grows with the
  // size) become a fixed number of chords instead.
  bool Oversized(std::initializer_list<Point> points) const { return Extent(points) * m_scale > kMaxFlattenExtent; }

  void Quad(const Point& p0, const Point& c, const Point& p1) {
    const Point a = Map(p0.x, p0.y), b = Map(c.x, c.y), e = Map(p1.x, p1.y);
    if (Oversized({a, b, e})) {
      // Starts at 1 because t = 0 is the start point, which AddCurve skips too; the last step has
      // t = 1 and lands on the end point.
      for (int i = 1; i <= kChords; ++i) {
        const double t = double(i) / kChords, u = 1 - t;
        m_out.line_to(u * u * a.x + 2 * u * t * b.x + t * t * e.x, u * u * a.y + 2 * u * t * b.y + t * t * e.y);
      }
      return;
    }
    agg::curve3 curve(a.x, a.y, b.x, b.y, e.x, e.y);
    AddCurve(curve);
  }

  void Cubic(const Point& p0, const Point& c1, const Point& c2, const Point& p1) {
    const Point a = Map(p0.x, p0.y), b = Map(c1.x, c1.y), c = Map(c2.x, c2.y), e = Map(p1.x, p1.y);
    if (Oversized({a, b, c, e})) {
      for (int i = 1; i <= kChords; ++i) {
        const double t = double(i) / kChords, u = 1 - t;
        const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
        m_out.line_to(w0 * a.x + w1 * b.x + w2 * c.x + w3 * e.x, w0 * a.y + w1 * b.y + w2 * c.y + w3 * e.y);
      }
      return;
    }
    agg::curve4 curve(a.x, a.y, b.x, b.y, c.x, c.y, e.x, e.y);
    AddCurve(curve);
  }

  void Arc(const Point& start, double rx, double ry, double phi, int largeArc, int sweep, const Point& end);

 private:
  // One AGG arc piece around the centre, rotated by phi about it and mapped.
  void ArcPiece(double cx, double cy, double rx, double ry, double from, double to, bool ccw, double cosPhi,
                double sinPhi);

  const CCA_Matrix* m_matrix;
  double m_scale;
  agg::path_storage& m_out;
};

// AGG's arc knows only upright ellipses, so each vertex is rotated about the centre here. Its
// opening move is written as a line as well, which joins the piece to what came before instead of
// starting a new figure.
void OutlineWriter::ArcPiece(double cx, double cy, double rx, double ry, double from, double to, bool ccw,
                             double cosPhi, double sinPhi) {
  agg::arc piece(cx, cy, rx, ry, from, to, ccw);
  // Keeps the step count of enormous arcs bounded (AGG's step shrinks with
  // the radius and reaches zero in double precision).
  const double ra = (rx + ry) / 2;
  // A mean radius of 1e9 gets a scale of 0.01 and so the same angular step as a radius of 1e7 at
  // scale 1.
  if (ra > 1e7) piece.approximation_scale(1e7 / ra);
  piece.rewind(0);
  double x, y;
  while (!agg::is_stop(piece.vertex(&x, &y))) {
    const double dx = x - cx, dy = y - cy;
    const Point p = Map(cx + dx * cosPhi - dy * sinPhi, cy + dx * sinPhi + dy * cosPhi);
    m_out.line_to(p.x, p.y);
  }
}

// Finds the ellipse's centre from the two ends, then the start angle and the signed sweep, and
// walks that sweep in pieces. Ends and radii are in outline units and phi is in radians.
void OutlineWriter::Arc(const Point& start, double rx, double ry, double phi, int largeArc, int sweep,
                        const Point& end) {
  if (start.x == end.x && start.y == end.y) return;
  if (rx == 0 || ry == 0) {
    LineTo(Map(end.x, end.y));
    return;
  }
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  phi = std::fmod(phi, kTwoPi);
  if (phi < 0) phi += kTwoPi;
  const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);

  // Endpoint to centre form.
  const double dx = (start.x - end.x) / 2, dy = (start.y - end.y) / 2;
  const double x1 = cosPhi * dx + sinPhi * dy;
  const double y1 = cosPhi * dy - sinPhi * dx;
  double cx1 = 0, cy1 = 0;
  // Above 1 the ellipse is too small to reach both ends, so it grows until it just does, centred
  // midway. From (0,0) to (10,0) with radii 4, x1 is -5, lambda 25/16 and both radii become 5.
  const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
  if (lambda > 1) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  } else {
    const double den = x1 * x1 * ry * ry + y1 * y1 * rx * rx;
    // The guards cover a den that underflows to zero and a numerator that rounding makes negative.
    double k = den > 0 ? std::sqrt(std::max(0.0, (rx * rx * ry * ry - den) / den)) : 0;
    // Two centres fit the ends, and the flags pick one. From (0,0) to (6,0) with radii 5, k is
    // 4/3: the centre is (3,4) when the flags differ and (3,-4) when they are equal.
    if (largeArc == sweep) k = -k;
    cx1 = k * rx * y1 / ry;
    cy1 = -k * ry * x1 / rx;
  }
  const double cx = cosPhi * cx1 - sinPhi * cy1 + (start.x + end.x) / 2;
  const double cy = sinPhi * cx1 + cosPhi * cy1 + (start.y + end.y) / 2;
  const double ux = (x1 - cx1) / rx, uy = (y1 - cy1) / ry;
  const double vx = (-x1 - cx1) / rx, vy = (-y1 - cy1) / ry;
  const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
  // Written as negated tests so that NaN also takes the straight line; a zero length would be a
  // divisor below.
  if (!(lu > 0) || !(lv > 0) || !std::isfinite(rx) || !std::isfinite(ry)) {
    LineTo(Map(end.x, end.y));
    return;
  }
  // Rounding can push the cosine just past 1, where acos gives NaN. acos yields no sign, so the
  // sign comes from uy.
  double theta1 = std::acos(std::max(-1.0, std::min(1.0, ux / lu)));
  if (uy < 0) theta1 = -theta1;
  double delta = std::acos(std::max(-1.0, std::min(1.0, (ux * vx + uy * vy) / (lu * lv))));
  if (uy * vx > ux * vy) delta = -delta;
  // The angle so far is the short way round. With the centre at (3,4) above it is about 73.7
  // degrees: sweep 1 keeps it, sweep 0 makes it about -286.3. Other flag values leave it as it is.
  if (sweep == 0 && delta > 0) delta -= kTwoPi;
  if (sweep == 1 && delta < 0) delta += kTwoPi;

  // Arc pieces of 5 degrees, all turning one way.
  const bool ccw = delta > 0;
  double a1 = theta1, a2 = theta1 + delta;
  if (a1 > kTwoPi) a1 -= kTwoPi;
  if (a1 < 0) a1 += kTwoPi;
  if (a2 > kTwoPi) a2 -= kTwoPi;
  if (a2 < 0) a2 += kTwoPi;
  double step = kArcStep;
  // Shifts a2 by a turn where needed so that it lies ahead of a1 in the direction of travel: 350
  // to 10 degrees counter-clockwise becomes 350 to 370.
  if (a1 < a2) {
    if (!ccw) {
      a2 -= kTwoPi;
      step = -kArcStep;
    }
  } else {
    if (ccw)
      a2 += kTwoPi;
    else
      step = -kArcStep;
  }
  double u = a1, v = a1 + step;
  while (ccw ? v < a2 : v > a2) {
    ArcPiece(cx, cy, rx, ry, u, v, ccw, cosPhi, sinPhi);
    u = v;
    v += step;
  }
  // The remainder, ending at a2 itself: a sweep of 12 degrees is drawn as 5, 5 and 2.
  ArcPiece(cx, cy, rx, ry, u, a2, ccw, cosPhi, sinPhi);
}

// An arc flag read as an integer, without overflowing on absurd values.
int FlagValue(float v) { return static_cast<int>(std::max(-2.0f, std::min(2.0f, v))); }

bool Finite(const CCA_PathPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

// CA_AddStroke divides by the result, so zero, tiny and non-finite scales must not get through.
double CA_ApproxScale(const CCA_Matrix* matrix) {
  if (!matrix) return 1.0;
  const double s = matrix->TransformDistance(1.0f);
  return std::isfinite(s) && s > 1e-6 ? s : 1.0;
}

void CA_AppendOutline(const CCA_Path& path, const CCA_Matrix* matrix, double approxScale, agg::path_storage& out) {
  OutlineWriter writer(matrix, approxScale, out);
  const int n = path.GetPointCount();
  const CCA_PathPoint* pts = path.GetPoints();
  // Kept unmapped, as the writer's curve methods expect. A path that does not begin with a move
  // starts from the origin.
  Point prev{0, 0};
  int i = 0;
  while (i < n) {
    const int kind = pts[i].Kind();
    // The loop advances by this length, so it must be at least 1 for unknown kinds too.
    const int len = CA_PathSegmentLength(kind);
    if (i + len > n) break;  // a segment cut short by the end of the path
    bool finite = true;
    for (int k = 0; k < len; ++k) finite = finite && Finite(pts[i + k]);
    const CCA_PathPoint& last = pts[i + len - 1];
    const Point end{last.x, last.y};
    // A dropped segment leaves prev alone and its closing flag unread, so the next one continues
    // from the last good end.
    if (finite) {
      switch (kind) {
        case CA_PATH_MOVE:
          writer.MoveTo(writer.Map(end.x, end.y));
          break;
        case CA_PATH_LINE:
          writer.LineTo(writer.Map(end.x, end.y));
          break;
        case CA_PATH_QUAD:
          writer.Quad(prev, {pts[i].x, pts[i].y}, end);
          break;
        case CA_PATH_CUBIC:
          writer.Cubic(prev, {pts[i].x, pts[i].y}, {pts[i + 1].x, pts[i + 1].y}, end);
          break;
        case CA_PATH_ARC:
          // Radii come from the first point, rotation and large-arc flag from the second, and the
          // sweep flag from the third point's x.
          writer.Arc(prev, pts[i].x, pts[i].y, pts[i + 1].x, FlagValue(pts[i + 1].y), FlagValue(pts[i + 2].x),
                     end);
          break;
        default:
          break;
      }
      if (kind == CA_PATH_MOVE || kind == CA_PATH_LINE || kind == CA_PATH_QUAD || kind == CA_PATH_CUBIC ||
          kind == CA_PATH_ARC) {
        prev = end;
        if (last.IsClosing()) writer.Close();
      }
    }
    i += len;
  }
}
