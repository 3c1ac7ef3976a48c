// Pattern and shading fills: the device is clipped to the object's fill
// area (or stroke outline) and the visible rectangle is painted, shadings
// pixel by pixel into an offscreen bitmap, patterns by repeating a cell.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "base/cca_dib.h"
#include "base/cca_path.h"
#include "base/raster/cca_device.h"
#include "base/raster/cca_graph_state.h"
#include "ofd/cofd_color.h"
#include "ofd/cofd_page_object.h"
#include "ofd/cofd_shading.h"
#include "render/crf_pixel_edges.h"
#include "render/crf_render_context.h"

namespace {

int RoundAway(double v) { return static_cast<int>(v < 0 ? v - 0.5 : v + 0.5); }

COFD_Color* PaintOf(COFD_PageObject* object, bool stroke) {
  return stroke ? object->GetStrokeColor() : object->GetFillColor();
}

// The whole pixels a device rectangle covers, an edge within the tolerance
// of a pixel edge counting as on it.
CCA_RectF CoveredPixels(CCA_RectF rect) {
  rect.Normalize();
  const float left = LeadingPixel(rect.left), top = LeadingPixel(rect.top);
  // Snapping may push the right or bottom edge before the left or top one on very thin rectangles;
  // the max turns that into zero size and not an inverted rectangle.
  return CCA_RectF(left, top, std::max(left, TrailingPixel(rect.right)), std::max(top, TrailingPixel(rect.bottom)));
}

// The device clip box cut to the object's mapped Boundary, whole pixels.
CCA_Rect VisibleRect(CCA_Device* device, const COFD_PageObject* object, const CCA_Matrix& matrix) {
  // The clip box is read from the device at this moment, so the callers clip to the path first and
  // get a smaller rectangle to paint.
  CCA_Rect clip;
  device->GetClipBox(&clip);
  CCA_Rect box = CoveredPixels(matrix.TransformRect(object->m_Boundary)).GetOuterRect();
  if (!box.Intersect(clip)) return CCA_Rect(0, 0, 0, 0);
  return box;
}

// 256 entries; entry k stands for position k / 255.
void BuildColourTable(const COFD_Shading& shading, int alpha, uint32_t table[256]) {
  // Needs at least two stops, since the loop below reads stops[j + 1]; DrawShading checks the
  // segment count before it gets here.
  struct Stop {
    float position;
    uint32_t argb;
  };
  std::vector<Stop> stops;
  for (int i = 0; i < shading.GetSegmentCount(); ++i) {
    const COFD_ShadingSegment& s = shading.GetSegment(i);
    // A segment without a colour counts as opaque black, and one whose colour is itself a pattern
    // or shading as fully transparent.
    uint32_t argb = 0xFF000000u;
    if (s.color) argb = s.color->GetPattern() || s.color->GetShading() ? 0 : s.color->GetARGB();
    stops.push_back({s.position, ApplyObjectAlpha(argb, alpha)});
  }
  // A radial shading whose last stop lies short of 1 gets a copy of that stop at 1, so the last
  // colour holds to the end.
  if (shading.GetKind() == COFD_Shading::kRadial && std::fabs(stops.back().position - 1) >= 0.0001f)
    stops.push_back({1.0f, stops.back().argb});
  for (int k = 0; k < 256; ++k) {
    const float t = k / 255.0f;
    // Finds the pair of stops around t and halts at the last pair. With stops at 0, 0.5 and 1,
    // entry 191 has t = 0.749 and uses the second pair with f = 0.498, so a channel going from 0
    // to 255 gets 127.
    size_t j = 0;
    while (j + 2 < stops.size() && stops[j + 1].position < t) ++j;
    const Stop& a = stops[j];
    const Stop& b = stops[j + 1];
    const float span = b.position - a.position;
    // Two stops at the same position would divide by zero; f = 0 then takes the first one's
    // colour. The clamp below holds the end colours for t outside the stops.
    float f = std::fabs(span) < 1e-6f ? 0 : (t - a.position) / span;
    f = std::min(1.0f, std::max(0.0f, f));
    uint32_t out = 0;
    // The four bytes are interpolated separately, alpha included, so a fade between stops of
    // different opacity works as well.
    for (int shift = 0; shift < 32; shift += 8) {
      const int ca = (a.argb >> shift) & 0xFF, cb = (b.argb >> shift) & 0xFF;
      const int v = std::min(255, std::max(0, RoundAway(ca + (cb - ca) * f)));
      out |= static_cast<uint32_t>(v) << shift;
    }
    table[k] = out;
  }
}

// The table index of position t, or -1 where the shading does not extend.
int TableIndex(const COFD_Shading& shading, double t, double length) {
  // The range test is made on the rounded index, so a t just outside still counts: -0.001 rounds
  // to 0 and is painted even without extension. Extend 1 continues before the start, 2 beyond the
  // end and 3 on both sides.
  const int n = RoundAway(255 * t);
  if (n < 0 && shading.m_Extend != 1 && shading.m_Extend != 3) return -1;
  if (n > 255 && shading.m_Extend != 2 && shading.m_Extend != 3) return -1;
  if (shading.m_MapType == 1 || shading.m_MapType == 2) {
    // A map unit near zero means the full axis length. If that is zero too there is nothing to
    // repeat, and the index is only clamped.
    const double unit = shading.m_MapUnit < 0.0001f ? length : shading.m_MapUnit;
    if (unit <= 0) return std::min(255, std::max(0, n));
    // Counts table steps along the axis in map units. With length 100, unit 25 and t = 0.5, m is
    // 510, which wraps to 254 in period 1: type 1 uses entry 254, type 2 mirrors it to 1.
    const long m = RoundAway(255 * t * length / unit);
    long wrapped = m % 256;
    // The remainder of a negative m is negative in C++. Adding 256 makes -10 into 246 in period
    // -1, so the repetition runs on evenly before the start point.
    if (wrapped < 0) wrapped += 256;
    long period = (m - wrapped) / 256;
    if (shading.m_MapType == 2 && (period % 2 != 0)) wrapped = 255 - wrapped;
    return static_cast<int>(wrapped);
  }
  return std::min(255, std::max(0, n));
}

void FillAxialOrRadial(const COFD_Shading& shading, int alpha, const CCA_Matrix& toShading, const CCA_Rect& rect,
                       CCA_Dib& out) {
  uint32_t table[256];
  BuildColourTable(shading, alpha, table);
  const double x0 = shading.m_StartPoint.x, y0 = shading.m_StartPoint.y;
  const double x1 = shading.m_EndPoint.x, y1 = shading.m_EndPoint.y;
  const double length = std::hypot(x1 - x0, y1 - y0);
  const bool radial = shading.GetKind() == COFD_Shading::kRadial;
  const auto* r = radial ? static_cast<const COFD_RadialShading*>(&shading) : nullptr;
  for (int py = 0; py < rect.Height(); ++py) {
    for (int px = 0; px < rect.Width(); ++px) {
      // The pixel's centre is sampled and taken back into shading space, where the geometry is
      // defined.
      double x = rect.left + px + 0.5, y = rect.top + py + 0.5;
      toShading.TransformPoint(x, y);
      double t;
      if (!radial) {
        if (length <= 0) continue;
        // Projects the point onto the axis, so t is 0 at the start point and 1 at the end point.
        // For an axis from (0, 0) to (10, 0), x = 2.5 gives 25 / 100 = 0.25 whatever y is.
        t = ((x - x0) * (x1 - x0) + (y - y0) * (y1 - y0)) / (length * length);
      } else {
        // The circles are ellipses turned by the angle, with k the squared ratio of the minor to
        // the major axis. For e = 0.6, k is 0.64 and the minor axis is 0.8 of the major. From e =
        // 1 on there is no ellipse and nothing is painted.
        const double theta = r->m_Angle * 3.1415927 / 180, e = r->m_Eccentricity, k = 1 - e * e;
        if (k <= 0) continue;
        const double cs = std::cos(theta), sn = std::sin(theta);
        const double u = (x - x0) * cs + (y - y0) * sn, v = (y - y0) * cs - (x - x0) * sn;
        const double du = (x1 - x0) * cs + (y1 - y0) * sn, dv = (y1 - y0) * cs - (x1 - x0) * sn;
        const double r0 = r->m_StartRadius, dr = r->m_EndRadius - r0;
        // A, B and C are the coefficients of A*t*t + B*t + C = 0, which asks for the t whose
        // ellipse passes through the point. For circles with one centre, radius 0 to 10 and a
        // point at distance 5, A = -100, B = 0 and C = 25, so t = 0.5.
        const double A = du * du + dv * dv / k - dr * dr;
        const double B = -2 * (u * du + v * dv / k + r0 * dr);
        const double C = u * u + v * v / k - r0 * r0;
        // With A near zero the equation is linear and the division by A below would fail.
        if (std::fabs(A) < 0.0001) {
          if (B == 0) continue;
          t = -C / B;
        } else {
          const double disc = B * B / (4 * A * A) - C / A;
          if (disc < 0) continue;
          // The larger root is preferred, as later ellipses lie on top of earlier ones. If it is
          // past the end and the end does not extend, the smaller root is tried.
          t = -B / (2 * A) + std::sqrt(disc);
          if (t > 1 && r->m_Extend != 2 && r->m_Extend != 3) t = -B / (2 * A) - std::sqrt(disc);
        }
        // A negative radius is no ellipse, so the pixel stays transparent.
        if (r0 + t * dr < 0) continue;
      }
      const int index = TableIndex(shading, t, radial ? length : length);
      if (index >= 0) out.SetPixel(px, py, table[index]);
    }
  }
}

// The position is in pixels of the output bitmap, that is, device pixels less the painted
// rectangle's corner. FillTriangle reads the three colour bytes and ignores the top byte.
struct Vertex {
  double x, y;
  uint32_t rgb;
};

void FillTriangle(const Vertex& a, const Vertex& b, const Vertex& c, CCA_Dib& out) {
  // Twice the signed area. The weights are divided by it with its sign, so both winding directions
  // give positive weights inside.
  const double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
  if (std::fabs(area) < 1e-9) return;
  const int left = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
  const int right = std::min(out.GetWidth() - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
  const int top = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
  const int bottom = std::min(out.GetHeight() - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      // Each weight is the share of the area opposite its vertex. For (0, 0), (4, 0), (0, 4) the
      // pixel (1, 1) has its centre at (1.5, 1.5) and gets 0.25, 0.375 and 0.375.
      const double wa = ((b.x - px) * (c.y - py) - (c.x - px) * (b.y - py)) / area;
      const double wb = ((c.x - px) * (a.y - py) - (a.x - px) * (c.y - py)) / area;
      const double wc = 1 - wa - wb;
      // The small tolerance keeps centres lying right on an edge, so neighbouring triangles leave
      // no gap; the one drawn later wins there.
      if (wa < -1e-9 || wb < -1e-9 || wc < -1e-9) continue;
      uint32_t pixel = 0xFF000000u;
      for (int shift = 0; shift < 24; shift += 8) {
        const double v = wa * ((a.rgb >> shift) & 0xFF) + wb * ((b.rgb >> shift) & 0xFF) + wc * ((c.rgb >> shift) & 0xFF);
        pixel |= static_cast<uint32_t>(std::min(255, static_cast<int>(v + 0.5))) << shift;
      }
      out.SetPixel(x, y, pixel);
    }
  }
}

void FillGouraud(const COFD_GouraudBase& shading, const CCA_Matrix& toDevice, const CCA_Rect& rect, CCA_Dib& out) {
  out.Clear(shading.m_GouraudExtend == 1 && shading.GetBackColor() ? (shading.GetBackColor()->GetARGB() | 0xFF000000u)
                                                                    : 0);
  const int count = shading.GetPointCount();
  std::vector<Vertex> v(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const COFD_ShadingPoint& p = shading.GetPoint(i);
    double x = p.x, y = p.y;
    toDevice.TransformPoint(x, y);
    // Vertices are rounded to whole device pixels before the corner is taken off: (10.6, 20.4)
    // with the corner at (8, 20) becomes (3, 0).
    v[static_cast<size_t>(i)] = {static_cast<double>(RoundAway(x) - rect.left),
                                 static_cast<double>(RoundAway(y) - rect.top),
                                 p.color ? p.color->GetARGB() : 0xFF000000u};
  }
  if (shading.GetKind() == COFD_Shading::kGouraud) {
    if (count < 3) return;
    size_t t0 = 0, t1 = 1, t2 = 2;
    FillTriangle(v[t0], v[t1], v[t2], out);
    size_t j = 3;
    while (j < v.size()) {
      // The flag tells which edge of the last triangle is reused. After points 0, 1, 2, point 3
      // with flag 1 gives the triangle 1, 2, 3 and with flag 2 the triangle 0, 2, 3. The first
      // three points form a triangle whatever their flags.
      const int flag = shading.GetPoint(static_cast<int>(j)).edgeFlag;
      if (flag == 1) {
        t0 = t1;
        t1 = t2;
        t2 = j++;
      } else if (flag == 2) {
        t1 = t2;
        t2 = j++;
      } else {
        // Other flags start a separate triangle from three new points; if fewer are left, the mesh
        // ends.
        if (j + 2 >= v.size()) break;
        t0 = j;
        t1 = j + 1;
        t2 = j + 2;
        j += 3;
      }
      FillTriangle(v[t0], v[t1], v[t2], out);
    }
    return;
  }
  const int perRow = static_cast<const COFD_LaGouraudShd&>(shading).m_VerticesPerRow;
  if (perRow < 2) return;
  // Points that do not fill a row are left out: 10 points at 4 per row make 2 rows. Each lattice
  // cell becomes two triangles sharing the edge from B to C.
  const int rows = count / perRow;
  for (int r = 0; r + 1 < rows; ++r) {
    for (int c = 0; c + 1 < perRow; ++c) {
      const Vertex& A = v[static_cast<size_t>(r * perRow + c)];
      const Vertex& B = v[static_cast<size_t>(r * perRow + c + 1)];
      const Vertex& C = v[static_cast<size_t>((r + 1) * perRow + c)];
      const Vertex& D = v[static_cast<size_t>((r + 1) * perRow + c + 1)];
      FillTriangle(A, B, C, out);
      FillTriangle(B, C, D, out);
    }
  }
}

}  // namespace

// The object must be a path object, as the cast is unchecked. The clip stays on the device
// afterwards, so callers save the state before and restore it after.
void ClipDeviceToPathArea(CCA_Device* device, COFD_PageObject* object, const CCA_Matrix& matrix, bool stroke) {
  auto* path = static_cast<COFD_PathObject*>(object);
  CCA_Matrix m = path->m_CTM;
  m.Concat(1, 0, 0, 1, path->m_Boundary.left, path->m_Boundary.top);
  m.Concat(matrix);
  if (stroke) {
    const CCA_GraphState state = ObjectGraphState(path, path->m_LineWidth);
    device->ClipPathStroke(&path->m_path, &m, &state);
    return;
  }
  // A rectangle clips to the whole pixels it covers, an edge within the
  // tolerance of a pixel edge counting as on it, as plain fills of the same
  // outline snap; else a box stored a hair wide gains a shaded pixel on
  // every side.
  CCA_RectF box;
  const int points = path->m_path.GetPointCount();
  if ((points == 4 || points == 5) && path->m_path.IsRect(&m, &box)) {
    device->IntersectClipRect(CoveredPixels(box));
    return;
  }
  device->ClipPath(&path->m_path, &m, path->m_Rule == 1 ? 1 : 0);
}

void DrawShading(CRF_ProgressiveRender* render, COFD_PageObject* object, const CCA_Matrix& matrix, bool stroke) {
  COFD_Color* paint = PaintOf(object, stroke);
  COFD_Shading* shading = paint ? paint->GetShading() : nullptr;
  CCA_Device* device = render->GetDevice();
  if (!shading || !device) return;
  device->SaveState();
  ClipDeviceToPathArea(device, object, matrix, stroke);
  const CCA_Rect rect = VisibleRect(device, object, matrix);
  const int kind = shading->GetKind();
  const bool smooth = kind == COFD_Shading::kAxial || kind == COFD_Shading::kRadial;
  CCA_Dib out;
  // The gradient needs two segments to interpolate between; with fewer, or with nothing visible,
  // the step is skipped and only the state is restored.
  if (!rect.IsEmpty() && !(smooth && shading->GetSegmentCount() < 2) && out.Create(rect.Width(), rect.Height(), 7)) {
    out.Clear(0);
    // Shading coordinates start at the Boundary corner. The object's CTM is not part of this,
    // although it does shape the path clipped above.
    CCA_Matrix toDevice(1, 0, 0, 1, object->m_Boundary.left, object->m_Boundary.top);
    toDevice.Concat(matrix);
    if (smooth) {
      CCA_Matrix toShading = toDevice;
      toShading.Invert();
      FillAxialOrRadial(*shading, object->m_Alpha, toShading, rect, out);
    } else {
      FillGouraud(*static_cast<COFD_GouraudBase*>(shading), toDevice, rect, out);
    }
    device->SetDIBits(&out, rect.left, rect.top, 0);
  }
  device->RestoreState();
}

void DrawTilingPattern(CRF_ProgressiveRender* render, COFD_PageObject* object, const CCA_Matrix& matrix,
                       bool stroke) {
  COFD_Color* paint = PaintOf(object, stroke);
  COFD_Pattern* pattern = paint ? paint->GetPattern() : nullptr;
  CCA_Device* device = render->GetDevice();
  // Written as !(x > 0) so that a NaN size is rejected along with zero and negative ones.
  if (!pattern || !device || !(pattern->m_Width > 0) || !(pattern->m_Height > 0)) return;
  device->SaveState();
  ClipDeviceToPathArea(device, object, matrix, stroke);
  const CCA_Rect visible = VisibleRect(device, object, matrix);
  if (visible.IsEmpty() || !pattern->GetCellContent()) {
    device->RestoreState();
    return;
  }
  CCA_Matrix base;
  // With m_RelativeTo at 1 the tiles are laid out from the enclosing block's origin, so objects
  // sharing a pattern line up; otherwise they start at this object's Boundary corner.
  if (pattern->m_RelativeTo != 1) base.Translate(object->m_Boundary.left, object->m_Boundary.top);
  base.Concat(matrix);
  CCA_RectF cellBox = base.TransformRect(CCA_RectF(0, 0, pattern->m_Width, pattern->m_Height));
  cellBox.Normalize();
  // The cell is rendered once at device scale, rounded up and at least one pixel: a box 10.2
  // pixels wide gets an 11-pixel bitmap. The pattern's CTM is left out here and applied when the
  // tiles are placed.
  const int cellWidth = std::max(1, static_cast<int>(std::ceil(cellBox.Width())));
  const int cellHeight = std::max(1, static_cast<int>(std::ceil(cellBox.Height())));
  CCA_Dib cell;
  if (cellWidth > 8192 || cellHeight > 8192 || !cell.Create(cellWidth, cellHeight, 7)) {
    device->RestoreState();
    return;
  }
  cell.Clear(0);
  {
    CCA_Device cellDevice;
    cellDevice.Attach(&cell);
    // The cell's content at the cell bitmap's origin.
    CCA_Matrix cellMatrix = base;
    cellMatrix.Concat(1, 0, 0, 1, -cellBox.left, -cellBox.top);
    CRF_RenderContext context;
    context.AppendPageBlock(pattern->GetCellContent(), &cellMatrix, nullptr);
    CRF_ProgressiveRender nested(render->GetPage());
    nested.Start(&context, &cellDevice);
    while (nested.Continue()) {
    }
  }
  const int reflect = pattern->m_ReflectMethod;
  std::unique_ptr<CCA_Dib> mirrorX, mirrorY, mirrorXY;
  // Only the mirrored copies this method needs are made: 1 flips odd columns, 2 odd rows, 3 both.
  // A flip that fails leaves null, and the tiles that need it are skipped.
  if (reflect == 1 || reflect == 3) mirrorX.reset(cell.FlipImage(1, 0));
  if (reflect == 2 || reflect == 3) mirrorY.reset(cell.FlipImage(0, 1));
  if (reflect == 3) mirrorXY.reset(cell.FlipImage(1, 1));
  // A step smaller than the cell is raised to the cell size, so tiles do not overlap in pattern
  // space; a step of 0 sets them edge to edge.
  const double stepX = std::max(pattern->m_Width, pattern->m_XStep);
  const double stepY = std::max(pattern->m_Height, pattern->m_YStep);
  CCA_Matrix tile = pattern->m_CTM;
  tile.Concat(base);
  CCA_Matrix back = tile;
  back.Invert();
  // The visible rectangle is taken back into pattern space to find the tiles that can touch it.
  // With a step of 10 and an area from 23 to 47, columns 2, 3 and 4 are drawn.
  CCA_RectF area = back.TransformRect(CCA_RectF(static_cast<float>(visible.left), static_cast<float>(visible.top),
                                                static_cast<float>(visible.right), static_cast<float>(visible.bottom)));
  area.Normalize();
  const long i0 = static_cast<long>(std::floor(area.left / stepX)), i1 = static_cast<long>(std::ceil(area.right / stepX));
  const long j0 = static_cast<long>(std::floor(area.top / stepY)), j1 = static_cast<long>(std::ceil(area.bottom / stepY));
  // Past a million tiles nothing is painted, which bounds the time spent on tiny cells.
  if ((i1 - i0) * (j1 - j0) <= 1000000) {
    for (long i = i0; i < i1; ++i) {
      for (long j = j0; j < j1; ++j) {
        // Testing the lowest bit also works for the negative indices left of or above the origin:
        // -1 is odd.
        const bool oddColumn = (i & 1) != 0, oddRow = (j & 1) != 0;
        const CCA_Dib* bitmap = &cell;
        if (reflect == 1 && oddColumn) bitmap = mirrorX.get();
        if (reflect == 2 && oddRow) bitmap = mirrorY.get();
        if (reflect == 3 && (oddColumn || oddRow))
          bitmap = oddColumn && oddRow ? mirrorXY.get() : oddColumn ? mirrorX.get() : mirrorY.get();
        if (!bitmap) continue;
        float ox = static_cast<float>(i * stepX), oy = static_cast<float>(j * stepY);
        tile.TransformPoint(ox, oy);
        // The cell bitmap spans the mapped cell box from the tile origin.
        CCA_Matrix place(static_cast<float>(cellBox.Width()) / bitmap->GetWidth(), 0, 0,
                         static_cast<float>(cellBox.Height()) / bitmap->GetHeight(), 0, 0);
        // Only the linear part of the CTM is used, because its translation is already in (ox, oy)
        // through `tile` and would otherwise count twice.
        CCA_Matrix rotate(pattern->m_CTM.a, pattern->m_CTM.b, pattern->m_CTM.c, pattern->m_CTM.d, 0, 0);
        place.Concat(rotate);
        place.Concat(1, 0, 0, 1, ox, oy);
        device->TransformDIBits(bitmap, &place, 0);
      }
    }
  }
  device->RestoreState();
}
