// The crop box.
#include "imaging/canvas/track_rectangle.h"

#include "imaging/canvas/canvas_geometry.h"
#include "imaging/canvas/image_dc.h"
#include "imaging/canvas/object_container.h"

#include <w32/user.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace mvcam {

namespace {

// The hit square of a handle: 10 pixels to every side of its centre.
RECT HitSquare(const POINT& h) { return RECT{h.x - 10, h.y - 10, h.x + 11, h.y + 11}; }

// Moves each side outward by the given amount, so the width and the height both grow by twice
// that: 100 pixels wide grown by 2 is 104.
RECT Grown(RECT r, int by) { return RECT{r.left - by, r.top - by, r.right + by, r.bottom + by}; }

void SetStandardCursor(LPCWSTR id) { SetCursor(LoadCursorW(nullptr, id)); }

}  // namespace

CTrackRectangle::CTrackRectangle() { m_lineWidth = 3; }

PointF CTrackRectangle::PicturePoint(int x, int y, float z) {
  // From zoom 1 up a view pixel covers at most one picture pixel, so plain division is enough.
  if (z >= 1) return PointF{x / z, y / z};
  // Below zoom 1 a whole number of picture pixels is added, k = (int)(0.5 / z).
  const int k = static_cast<int>(0.5f / z);
  // The added k moves the result to the middle of the picture pixels one view pixel covers. At
  // zoom 0.25, view x 10 covers 40 to 43, k is 2 and the result is 42. Above 0.5 k is 0.
  return PointF{x / z + k, y / z + k};
}

// The handles are those of the last drawing, in view coordinates, so before a first drawing
// nothing is hit and a new zoom counts only once the box has been redrawn.
bool CTrackRectangle::OnHandle(int x, int y) const {
  for (const POINT& h : m_handles)
    if (InRect(HitSquare(h), x, y)) return true;
  return false;
}

// The handles are tested after the box and overwrite its -1, because their hit squares lie partly
// inside it. OnMouseMove calls this only while no drag is on, so a drag keeps the handle it began
// with.
void CTrackRectangle::TrackHit(int x, int y, float z) {
  m_hit = -2;
  if (InRect(BoundingRectOfPoints(m_points, z), x, y)) m_hit = -1;
  for (size_t i = 0; i < m_handles.size(); ++i)
    if (InRect(HitSquare(m_handles[i]), x, y)) m_hit = static_cast<int>(i);
}

void CTrackRectangle::InvalidateDragged(int x, int y, float z) {
  if (m_points.size() < 2 || !m_owner) return;
  // The points are already at their new place here, and the step size widens the area back over
  // the old one. With zoom 1, line width 3 and a step of (4, -7) this is max(3, 5) + 7 + 1 = 13.
  // The 5 is the reach of a drawn handle from its centre. It needs the previous mouse position, so
  // callers update m_lastX and m_lastY afterwards.
  int grow = std::max(RoundHalfAway(z * m_lineWidth), 5) +
             std::max(std::abs(x - m_lastX), std::abs(y - m_lastY)) + 1;
  m_owner->InvalidateImageRect(Grown(BoundingRectOfPoints(m_points, z), grow));
}

bool CTrackRectangle::OnLButtonDown(UINT, int x, int y, float z) {
  m_tracking = true;
  if (!m_created) {
    // A new drawing begins with one point, the fixed corner; the moves and the release supply the
    // opposite one.
    m_points.clear();
    m_points.push_back(PicturePoint(x, y, z));
  } else {
    // Both tests are needed: the hit squares reach 10 pixels beyond the box. A press elsewhere
    // deselects it.
    m_selected = OnHandle(x, y) || InRect(BoundingRectOfPoints(m_points, z), x, y);
  }
  m_lastX = x;
  m_lastY = y;
  return m_selected;
}

void CTrackRectangle::OnMouseMove(UINT, int x, int y, float z) {
  // The hit is frozen during a drag, otherwise a fast mouse leaving the handle would change what
  // is being dragged.
  if (m_selected && !m_tracking) {
    TrackHit(x, y, z);
    switch (m_hit) {
      case -1: SetStandardCursor(IDC_SIZEALL); break;
      // Handles run clockwise from the top left, so i and i + 4 lie opposite each other and share
      // a cursor.
      case 0:
      case 4: SetStandardCursor(IDC_SIZENWSE); break;
      case 1:
      case 5: SetStandardCursor(IDC_SIZENS); break;
      case 2:
      case 6: SetStandardCursor(IDC_SIZENESW); break;
      case 3:
      case 7: SetStandardCursor(IDC_SIZEWE); break;
      default: break;
    }
  }
  if (!m_created) SetStandardCursor(IDC_CROSS);
  if (m_tracking) {
    if (!m_created) {
      // Drops the moving corner of the previous step and keeps the fixed one from the press.
      m_points.resize(1);
      m_points.push_back(PicturePoint(x, y, z));
    } else if (m_selected) {
      if (m_keepAspect)
        DragHandleKeepAspect(&m_points, z, m_lastX, m_lastY, x, y, m_hit);
      else
        DragHandle(&m_points, z, m_lastX, m_lastY, x, y, m_hit);
    }
    InvalidateDragged(x, y, z);
  }
  m_lastX = x;
  m_lastY = y;
}

void CTrackRectangle::OnLButtonUp(UINT, int x, int y, float z) {
  if (m_tracking && !m_created && !m_points.empty()) {
    PointF p = PicturePoint(x, y, z);
    m_points.resize(1);
    const PointF f = m_points[0];
    // A drawn box is at least 10 x 10 picture pixels.
    if (std::fabs(f.x - p.x) < 10) p.x = p.x > f.x ? f.x + 10 : f.x - 10;
    // The fixed corner stays and the released one is pushed away in the direction of the drag.
    // From 50, a release at 53 becomes 60 and one at 47 becomes 40; a release at exactly 50 also
    // goes to 40.
    if (std::fabs(f.y - p.y) < 10) p.y = p.y > f.y ? f.y + 10 : f.y - 10;
    m_points.push_back(p);
    // Taken at zoom 1, so the sides are picture pixels and compare directly with W and H.
    RECT r = GetBoundingRect();
    int W = 0, H = 0;
    if (m_owner && m_owner->PictureSize(&W, &H)) {
      bool inside = r.left >= 0 && r.top >= 0 && r.left < W && r.top < H && r.right >= 0 &&
                    r.bottom >= 0 && r.right <= W && r.bottom <= H;
      // A box already inside keeps its points as drawn, fractions included; only a clipped one is
      // rewritten from whole pixels.
      if (!inside) {
        if (r.left < 0) r.left = 0;
        if (r.top < 0) r.top = 0;
        // A box wholly outside becomes a 10 pixel strip at the nearest edge. With W = 1000, sides
        // 1005 and 1100 become 990 and 1000, while -50 and -20 become 0 and 10.
        if (r.left >= W) r.left = W - 10;
        if (r.top >= H) r.top = H - 10;
        if (r.right < 0) r.right = 10;
        if (r.bottom < 0) r.bottom = 10;
        if (r.right > W) r.right = W;
        if (r.bottom > H) r.bottom = H;
        m_points = {PointF{static_cast<float>(r.left), static_cast<float>(r.top)},
                    PointF{static_cast<float>(r.right), static_cast<float>(r.bottom)}};
      }
    }
    m_created = true;
    m_selected = true;
  }
  m_tracking = false;
  m_lastX = x;
  m_lastY = y;
}

bool CTrackRectangle::HitTest(int x, int y, float z) {
  // Until the box exists every position counts as a hit, as a drawing may start anywhere.
  if (!m_created) return true;
  if (!m_selected) return false;
  if (InRect(BoundingRectOfPoints(m_points, z), x, y)) return true;
  // Outside the box the answer is the hit stored by the last hover, which covers the outer parts
  // of the handles.
  return m_hit != -2;
}

RECT CTrackRectangle::GetBoundingRect() { return BoundingRectOfPoints(m_points, 1.0f); }

// Stands in for drawing with the mouse: the box counts as created at once. The values are picture
// pixels and are taken as given, without the minimum size or the clipping of OnLButtonUp.
void CTrackRectangle::SetRect(int left, int top, int right, int bottom, bool keepAspect) {
  m_points = {PointF{static_cast<float>(left), static_cast<float>(top)},
              PointF{static_cast<float>(right), static_cast<float>(bottom)}};
  m_created = true;
  m_keepAspect = keepAspect;
}

void CTrackRectangle::ApplyBounds(std::vector<PointF>* points, const PointBounds& old, float left,
                                  float top, float right, float bottom, int hit) {
  // A move, hit -1, is never refused. For a handle, a width under 10 or a height of 10 or less is
  // suspect, but only a step that also shrinks a side is dropped: 12 to 7 wide is refused, 6 to 8
  // is accepted, so a tiny box can still be enlarged.
  if (hit >= 0 && (right - 10 < left || top >= bottom - 10)) {
    const float oldWidth = old.maxX - old.minX, oldHeight = old.maxY - old.minY;
    if (std::fabs(right - left) < oldWidth || std::fabs(bottom - top) < oldHeight) return;
  }
  *points = {PointF{left, top}, PointF{right, bottom}};
}

void CTrackRectangle::DragHandle(std::vector<PointF>* points, float z, int ox, int oy, int nx,
                                 int ny, int hit) {
  // The mouse step is in view pixels and the points are in picture pixels: 10 view pixels at zoom
  // 0.5 are 20 here.
  const float dx = static_cast<float>(nx - ox) / z, dy = static_cast<float>(ny - oy) / z;
  const PointBounds b = BoundsOfPoints(*points);
  float left = b.minX, right = b.maxX, top = b.minY, bottom = b.maxY;
  // Even handles are corners and move two sides, odd ones are edge middles and move one. A hit of
  // -2 changes no side.
  switch (hit) {
    case 0: left += dx; top += dy; break;
    case 1: top += dy; break;
    case 2: right += dx; top += dy; break;
    case 3: right += dx; break;
    case 4: right += dx; bottom += dy; break;
    case 5: bottom += dy; break;
    case 6: left += dx; bottom += dy; break;
    case 7: left += dx; break;
    case -1: left += dx; right += dx; top += dy; bottom += dy; break;
    default: break;
  }
  ApplyBounds(points, b, left, top, right, bottom, hit);
}

void CTrackRectangle::DragHandleKeepAspect(std::vector<PointF>* points, float z, int ox, int oy,
                                           int nx, int ny, int hit) {
  const PointBounds b = BoundsOfPoints(*points);
  const float oldWidth = std::fabs(b.maxX - b.minX), oldHeight = std::fabs(b.maxY - b.minY);
  if (oldWidth == 0 || oldHeight == 0) {
    // No ratio to keep for a box without width or height.
    DragHandle(points, z, ox, oy, nx, ny, hit);
    return;
  }
  const float dx = static_cast<float>(nx - ox) / z, dy = static_cast<float>(ny - oy) / z;
  // For a box of 200 x 100, r is 0.5 and q is 2: r turns a change of width into one of height, q
  // the reverse.
  const float r = oldHeight / oldWidth, q = oldWidth / oldHeight;
  float left = b.minX, right = b.maxX, top = b.minY, bottom = b.maxY;
  switch (hit) {
    // Corners follow the horizontal step alone. With the 200 x 100 box, dx = 20 moves left by 20
    // and top by 10, giving 180 x 90 with the bottom right corner fixed.
    case 0: left += dx; top += dx * r; break;
    // A top or bottom handle has only dy to go by, so the right side gives way: dy = 10 takes 20
    // off the width.
    case 1: top += dy; right -= dy * q; break;
    case 2: right += dx; top -= dx * r; break;
    case 3:
    case 4: right += dx; bottom += dx * r; break;
    case 5: bottom += dy; right += dy * q; break;
    case 6:
    case 7: left += dx; bottom -= dx * r; break;
    case -1: left += dx; right += dx; top += dy; bottom += dy; break;
    default: break;
  }
  ApplyBounds(points, b, left, top, right, bottom, hit);
}

void CTrackRectangle::DrawToImage(w32::Image& image, int a, int b, int c, int d, float z) {
  if (image.IsNull() || c <= a || d <= b) return;
  RECT r = Grown(BoundingRectOfPoints(m_points, z), 1);
  // The outline is drawn on the key grey and only what is not key reaches
  // the view: the brush is the key grey itself. Only the part of the view
  // the 3-pixel pen can touch needs a layer; the rest would be key grey.
  const RECT reach = Grown(r, 2);
  // The layer is the overlap of the visible part (a, b) to (c, d) with the outline's reach, all in
  // view coordinates.
  const int left = std::max<int>(a, reach.left), top = std::max<int>(b, reach.top);
  const int right = std::min<int>(c, reach.right), bottom = std::min<int>(d, reach.bottom);
  if (right > left && bottom > top) {
    w32::Image layer;
    if (!layer.Create(right - left, -(bottom - top), 24)) return;
    for (int y = 0; y < bottom - top; ++y)
      memset(layer.GetPixelAddress(0, y), 100, static_cast<size_t>(right - left) * 3);
    {
      ImageDC dc(layer);
      // Shifts the origin so that the outline can be drawn with its view coordinates on the
      // smaller layer.
      SetViewportOrgEx(dc, -left, -top, nullptr);
      ScopedSelect pen(dc, CreatePen(PS_SOLID, 3, m_colour));
      // 0x64 is the 100 the layer was filled with, so the inside of the box counts as key and the
      // picture shows through.
      ScopedSelect brush(dc, CreateSolidBrush(0x646464));
      Rectangle(dc, r.left, r.top, r.right, r.bottom);
    }
    BlendKeyed(layer, image, a, b, left, top, right, bottom, 0.0f);
  }
  // The frame goes straight onto the image. This call also refreshes m_handles, which the mouse
  // methods test against.
  if (m_selected) {
    ImageDC dc(image);
    SetViewportOrgEx(dc, -a, -b, nullptr);
    DrawFrame(dc, r, m_points, &m_handles, z);
  }
}

void CTrackRectangle::DrawFrame(HDC dc, const RECT&, const std::vector<PointF>& points,
                                std::vector<POINT>* handles, float z) {
  if (!m_selected) return;
  const RECT r = BoundingRectOfPoints(points, z);
  const LONG l = r.left, t = r.top, rr = r.right, bb = r.bottom;
  // The handles are listed clockwise from the top left, the order the switches in OnMouseMove and
  // the drag methods rely on. Right and bottom are exclusive, hence the - 1 on those sides.
  const LONG mx = (l + rr) / 2, my = (t + bb) / 2;
  *handles = {{l, t}, {mx, t}, {rr - 1, t}, {rr - 1, my},
              {rr - 1, bb - 1}, {mx, bb - 1}, {l, bb - 1}, {l, my}};
  {
    ScopedSelect pen(dc, CreatePen(PS_SOLID, m_lineWidth, m_colour));
    // The hollow brush keeps the picture inside the frame visible.
    ScopedSelect brush(dc, GetStockObject(NULL_BRUSH), false);
    Rectangle(dc, l, t, rr, bb);
  }
  ScopedSelect pen(dc, CreatePen(PS_SOLID, 1, m_colour));
  ScopedSelect brush(dc, GetStockObject(WHITE_BRUSH), false);
  // Rectangle leaves out its right and bottom edge, so + 6 gives 11 pixels centred on the handle.
  for (const POINT& h : *handles) Rectangle(dc, h.x - 5, h.y - 5, h.x + 6, h.y + 6);
}

}  // namespace mvcam
