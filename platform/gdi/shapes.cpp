// Lines and shapes: MoveToEx, LineTo, GetCurrentPositionEx, Polyline,
// Polygon, Rectangle, Ellipse, FillRect, FrameRect, InvertRect, PatBlt,
// SetPixel, SetPixelV, GetPixel.
//
// Windows' pixel rules: a line leaves out its last point; Rectangle and
// Ellipse stay inside [left, right - 1] x [top, bottom - 1], the pen frame
// on that edge and the brush inside it (without a pen the brush fills that
// whole box); FillRect fills [left, right) x [top, bottom). Shapes are
// filled first, then outlined, each pixel painted once, all in the
// context's mix mode.
#include "gdi/painter.h"
#include "gdi/raster_ops.h"

#include <w32/error.h>

#include <algorithm>
#include <vector>

namespace w32 {
namespace gdi {

namespace {

struct DeviceBox {
  int l, t, r, b;
};

DeviceBox BoxOf(const DeviceContext& dc, int left, int top, int right, int bottom) {
  POINT a = dc.ToDevice(left, top), c = dc.ToDevice(right, bottom);
  return DeviceBox{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
}

std::vector<POINT> ToDevice(const DeviceContext& dc, const POINT* pts, int count) {
  std::vector<POINT> out(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) out[static_cast<size_t>(i)] = dc.ToDevice(pts[i].x, pts[i].y);
  return out;
}

void FillAndStroke(DeviceContext& dc, SpanSet fill, const PenStroke& stroke) {
  if (dc.BrushPaints()) {
    fill.Normalize();
    fill.Subtract(stroke.line);
    PaintSpans(dc, fill, dc.BrushColor(), dc.state.rop2);
  }
  PaintStroke(dc, stroke);
}

// The inset of a PS_INSIDEFRAME pen, which keeps its width inside the box.
int InsideInset(const DeviceContext& dc) {
  const PenObject* pen = dc.state.pen.get();
  if (!pen || pen->style != PS_INSIDEFRAME || pen->width <= 1) return 0;
  return pen->width / 2;
}

// The brush FillRect and FrameRect paint with: a handle, or a system colour
// index + 1; null with ERROR_INVALID_HANDLE for anything else.
std::shared_ptr<BrushObject> RectBrush(HBRUSH brush) {
  auto b = BrushFromArgument(brush);
  if (!b) SetLastError(ERROR_INVALID_HANDLE);
  return b;
}

// Applies a ROP3 with the brush as pattern to a device rectangle.
void PatternRect(DeviceContext& dc, int l, int t, int r, int b, DWORD rop) {
  PixelView view = dc.View();
  if (!view.valid()) return;
  RECT clip = dc.DeviceClip(view);
  l = std::max<int>(l, clip.left);
  t = std::max<int>(t, clip.top);
  r = std::min<int>(r, clip.right);
  b = std::min<int>(b, clip.bottom);
  Rop3 op(rop);
  uint32_t pattern = dc.BrushPaints() ? BgraOf(dc.BrushColor()) : 0;
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x) {
      uint32_t d = view.ReadBgra(x, y);
      uint32_t v = op.Apply(pattern, 0, d);
      view.WriteBgra(x, y, (v & 0x00FFFFFF) | (d & 0xFF000000u));
    }
}

// The device pixel of logical (x, y); false when drawing cannot land there.
bool DevicePixel(const DeviceContext& dc, const PixelView& view, int x, int y, POINT* p) {
  *p = dc.ToDevice(x, y);
  RECT clip = dc.DeviceClip(view);
  return view.valid() && p->x >= clip.left && p->y >= clip.top && p->x < clip.right &&
         p->y < clip.bottom;
}

}  // namespace

}  // namespace gdi
}  // namespace w32

using namespace w32::gdi;

extern "C" {

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
  return ReplaceStatePoint(hdc, &DcState::position, POINT{x, y}, old);
}

BOOL GetCurrentPositionEx(HDC hdc, LPPOINT position) {
  return ReadStatePoint(hdc, &DcState::position, position);
}

BOOL LineTo(HDC hdc, int x, int y) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  POINT pts[2] = {dc->ToDevice(dc->state.position.x, dc->state.position.y), dc->ToDevice(x, y)};
  PaintStroke(*dc, StrokePath(*dc, pts, 2, false, false));
  dc->state.position = POINT{x, y};
  return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  if (!points || count < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto pts = ToDevice(*dc, points, count);
  PaintStroke(*dc, StrokePath(*dc, pts.data(), count, false, false));
  return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  if (!points || count < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto pts = ToDevice(*dc, points, count);
  SpanSet fill;
  AddPolygon(&fill, pts.data(), count, dc->state.polyFillMode == WINDING);
  FillAndStroke(*dc, std::move(fill), StrokePath(*dc, pts.data(), count, true, false));
  return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  DeviceBox box = BoxOf(*dc, left, top, right, bottom);
  if (box.r <= box.l || box.b <= box.t) return TRUE;
  int in = InsideInset(*dc);
  POINT path[4] = {{box.l + in, box.t + in},
                   {box.r - 1 - in, box.t + in},
                   {box.r - 1 - in, box.b - 1 - in},
                   {box.l + in, box.b - 1 - in}};
  SpanSet fill;
  fill.AddRect(box.l, box.t, box.r - 1, box.b - 1);
  FillAndStroke(*dc, std::move(fill), StrokePath(*dc, path, 4, true, false));
  return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  DeviceBox box = BoxOf(*dc, left, top, right, bottom);
  if (box.r <= box.l || box.b <= box.t) return TRUE;
  int in = InsideInset(*dc);
  SpanSet fill;
  AddEllipse(&fill, box.l, box.t, box.r, box.b);
  PenStroke stroke;
  const PenObject* pen = dc->state.pen.get();
  if (pen && pen->style != PS_NULL)
    AddEllipseRing(&stroke.line, box.l + in, box.t + in, box.r - in, box.b - in, pen->width);
  stroke.line.Normalize();
  FillAndStroke(*dc, std::move(fill), stroke);
  return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  auto dc = LookupDc(hdc);
  if (!dc || !rect) return 0;
  auto b = RectBrush(brush);
  if (!b) return 0;
  if (b->style == BS_NULL) return 1;
  DeviceBox box = BoxOf(*dc, rect->left, rect->top, rect->right, rect->bottom);
  SpanSet fill;
  fill.AddRect(box.l, box.t, box.r, box.b);
  PaintSpans(*dc, fill, dc->ColorOf(*b), R2_COPYPEN);
  return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  auto dc = LookupDc(hdc);
  if (!dc || !rect) return 0;
  auto b = RectBrush(brush);
  if (!b) return 0;
  DeviceBox box = BoxOf(*dc, rect->left, rect->top, rect->right, rect->bottom);
  if (b->style == BS_NULL || box.r <= box.l || box.b <= box.t) return 1;
  SpanSet frame;
  frame.AddRect(box.l, box.t, box.r, box.t + 1);
  frame.AddRect(box.l, box.b - 1, box.r, box.b);
  frame.AddRect(box.l, box.t, box.l + 1, box.b);
  frame.AddRect(box.r - 1, box.t, box.r, box.b);
  frame.Normalize();
  PaintSpans(*dc, frame, dc->ColorOf(*b), R2_COPYPEN);
  return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rect) {
  auto dc = LookupDc(hdc);
  if (!dc || !rect) return FALSE;
  DeviceBox box = BoxOf(*dc, rect->left, rect->top, rect->right, rect->bottom);
  PatternRect(*dc, box.l, box.t, box.r, box.b, DSTINVERT);
  return TRUE;
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  if (Rop3(rop).UsesSource()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DeviceBox box = BoxOf(*dc, x, y, x + width, y + height);
  PatternRect(*dc, box.l, box.t, box.r, box.b, rop);
  return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  auto dc = LookupDc(hdc);
  if (!dc) return CLR_INVALID;
  PixelView view = dc->View();
  POINT p;
  if (!DevicePixel(*dc, view, x, y, &p)) return CLR_INVALID;
  view.Write(p.x, p.y, color & 0x00FFFFFF);
  return view.Read(p.x, p.y);
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) {
  return SetPixel(hdc, x, y, color) != CLR_INVALID;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  auto dc = LookupDc(hdc);
  if (!dc) return CLR_INVALID;
  PixelView view = dc->View();
  POINT p;
  if (!DevicePixel(*dc, view, x, y, &p)) return CLR_INVALID;
  return view.Read(p.x, p.y);
}

}  // extern "C"
