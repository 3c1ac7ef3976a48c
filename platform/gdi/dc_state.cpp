// The drawing state of a device context: mix and stretch modes, colours,
// text alignment, origins and the clip rectangle.
#include "gdi/device_context.h"

#include <w32/error.h>

#include <algorithm>
#include <utility>

namespace w32 {
namespace gdi {

namespace {

// Reads and changes the plain values in a context's DcState. Each call finds the context through
// LookupDc, which sets the error for a bad handle; most setters then swap in the new value and
// return the old one. The origins set here feed ToDevice and ToLogical, which the point
// conversions and clip calls use. The clip is kept in device coordinates, so moving an origin
// later does not move it. No selected object changes here, so selection counts are left alone.
int RegionType(const RECT& r) {
  return r.right > r.left && r.bottom > r.top ? SIMPLEREGION : NULLREGION;
}

}  // namespace

// The member pointer picks which origin is changed, so one body serves the viewport, window and
// brush origins. The old point is stored before the overwrite.
BOOL ReplaceStatePoint(HDC hdc, POINT DcState::*point, POINT value, LPPOINT old) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->state.*point;
  dc->state.*point = value;
  return TRUE;
}

// A null `out` fails without setting an error; a bad handle sets one in LookupDc.
BOOL ReadStatePoint(HDC hdc, POINT DcState::*point, LPPOINT out) {
  auto dc = LookupDc(hdc);
  if (!dc || !out) return FALSE;
  *out = dc->state.*point;
  return TRUE;
}

}  // namespace gdi
}  // namespace w32

using namespace w32::gdi;

extern "C" {

// Valid modes start at 1, so a return of 0 can only mean failure. A rejected mode leaves the state
// as it was.
int SetROP2(HDC hdc, int mode) {
  if (mode < R2_BLACK || mode > R2_WHITE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return UseDcState<int>(hdc, 0, [&](DcState& s) { return std::exchange(s.rop2, mode); });
}

int GetROP2(HDC hdc) { return UseDcState<int>(hdc, 0, [](DcState& s) { return s.rop2; }); }

// The range check matters beyond this call: DeviceContext::stretch() casts the stored number
// straight to StretchMode.
int SetStretchBltMode(HDC hdc, int mode) {
  if (mode < BLACKONWHITE || mode > HALFTONE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return UseDcState<int>(hdc, 0, [&](DcState& s) { return std::exchange(s.stretchMode, mode); });
}

int GetStretchBltMode(HDC hdc) {
  return UseDcState<int>(hdc, 0, [](DcState& s) { return s.stretchMode; });
}

int SetBkMode(HDC hdc, int mode) {
  if (mode != TRANSPARENT && mode != OPAQUE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return UseDcState<int>(hdc, 0, [&](DcState& s) { return std::exchange(s.bkMode, mode); });
}

int GetBkMode(HDC hdc) { return UseDcState<int>(hdc, 0, [](DcState& s) { return s.bkMode; }); }

// The mask drops the top byte, so 0x02112233 is kept as 0x00112233. A stored colour can therefore
// never equal CLR_INVALID, the failure value.
COLORREF SetBkColor(HDC hdc, COLORREF color) {
  return UseDcState<COLORREF>(
      hdc, CLR_INVALID, [&](DcState& s) { return std::exchange(s.bkColor, color & 0x00FFFFFF); });
}

COLORREF GetBkColor(HDC hdc) {
  return UseDcState<COLORREF>(hdc, CLR_INVALID, [](DcState& s) { return s.bkColor; });
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  return UseDcState<COLORREF>(
      hdc, CLR_INVALID, [&](DcState& s) { return std::exchange(s.textColor, color & 0x00FFFFFF); });
}

COLORREF GetTextColor(HDC hdc) {
  return UseDcState<COLORREF>(hdc, CLR_INVALID, [](DcState& s) { return s.textColor; });
}

// The flags are stored unchecked; GDI_ERROR is returned only when the context is not found.
UINT SetTextAlign(HDC hdc, UINT align) {
  return UseDcState<UINT>(hdc, GDI_ERROR,
                          [&](DcState& s) { return std::exchange(s.textAlign, align); });
}

UINT GetTextAlign(HDC hdc) {
  return UseDcState<UINT>(hdc, GDI_ERROR, [](DcState& s) { return s.textAlign; });
}

int SetPolyFillMode(HDC hdc, int mode) {
  if (mode != ALTERNATE && mode != WINDING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return UseDcState<int>(hdc, 0, [&](DcState& s) { return std::exchange(s.polyFillMode, mode); });
}

// Only MM_TEXT exists: one logical unit is one pixel, y downwards.
int SetMapMode(HDC hdc, int mode) {
  // The handle is checked first, so a bad one reports ERROR_INVALID_HANDLE whatever the mode. On
  // success the previous mode is necessarily MM_TEXT too.
  if (!LookupDc(hdc)) return 0;
  if (mode != MM_TEXT) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  return MM_TEXT;
}

int GetMapMode(HDC hdc) { return LookupDc(hdc) ? MM_TEXT : 0; }

BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  return ReplaceStatePoint(hdc, &DcState::viewportOrg, POINT{x, y}, old);
}

BOOL GetViewportOrgEx(HDC hdc, LPPOINT origin) {
  return ReadStatePoint(hdc, &DcState::viewportOrg, origin);
}

// Adds to the current origin, so repeated calls accumulate, unlike SetViewportOrgEx.
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT old) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->state.viewportOrg;
  dc->state.viewportOrg.x += dx;
  dc->state.viewportOrg.y += dy;
  return TRUE;
}

BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  return ReplaceStatePoint(hdc, &DcState::windowOrg, POINT{x, y}, old);
}

BOOL GetWindowOrgEx(HDC hdc, LPPOINT origin) {
  return ReadStatePoint(hdc, &DcState::windowOrg, origin);
}

BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  return ReplaceStatePoint(hdc, &DcState::brushOrg, POINT{x, y}, old);
}

// Converts in place by subtracting the window origin and adding the viewport origin: with 100 and
// 20, logical x 130 becomes 50. A count of zero or less succeeds without touching `points`, even
// when it is null.
BOOL LPtoDP(HDC hdc, LPPOINT points, int count) {
  auto dc = LookupDc(hdc);
  if (!dc || (!points && count > 0)) return FALSE;
  for (int i = 0; i < count; ++i) points[i] = dc->ToDevice(points[i].x, points[i].y);
  return TRUE;
}

// The exact inverse of LPtoDP: with the same origins, device x 50 becomes 130 again.
BOOL DPtoLP(HDC hdc, LPPOINT points, int count) {
  auto dc = LookupDc(hdc);
  if (!dc || (!points && count > 0)) return FALSE;
  for (int i = 0; i < count; ++i) points[i] = dc->ToLogical(points[i].x, points[i].y);
  return TRUE;
}

// Regions are in device coordinates.
int SelectClipRgn(HDC hdc, HRGN region) {
  auto dc = LookupDc(hdc);
  if (!dc) return RGN_ERROR;
  // A null region lifts the clip rectangle only; the paint clip from BeginPaint is a separate
  // field and still applies.
  if (!region) {
    dc->state.hasClip = false;
    return SIMPLEREGION;
  }
  auto rgn = LookupObjectAs<RegionObject>(region);
  if (!rgn) {
    SetLastError(ERROR_INVALID_HANDLE);
    return RGN_ERROR;
  }
  dc->state.hasClip = true;
  // The rectangle is copied, so the context keeps no tie to the region object. The result
  // describes the region alone, not its overlap with the surface.
  dc->state.clip = rgn->rect;
  return RegionType(rgn->rect);
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  auto dc = LookupDc(hdc);
  if (!dc) return RGN_ERROR;
  POINT a = dc->ToDevice(left, top), b = dc->ToDevice(right, bottom);
  // Sorts the corners, so a rectangle given right to left still works.
  RECT r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  if (dc->state.hasClip) {
    const RECT& c = dc->state.clip;
    r = RECT{std::max(r.left, c.left), std::max(r.top, c.top), std::min(r.right, c.right),
             std::min(r.bottom, c.bottom)};
    // Disjoint rectangles become an empty clip: [0,10) against [20,30) ends as 20 to 20. hasClip
    // stays true, so nothing can be drawn, which differs from having no clip.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
  }
  dc->state.hasClip = true;
  dc->state.clip = r;
  // Judged on the final clip with surface and paint area included, so a rectangle wholly off the
  // surface gives NULLREGION though `r` itself is not empty.
  return RegionType(dc->DeviceClip(dc->View()));
}

int GetClipBox(HDC hdc, LPRECT rect) {
  auto dc = LookupDc(hdc);
  if (!dc || !rect) return RGN_ERROR;
  // The box covers surface, paint area and clip rectangle together, then is turned back into
  // logical coordinates for the caller.
  RECT c = dc->DeviceClip(dc->View());
  POINT a = dc->ToLogical(c.left, c.top), b = dc->ToLogical(c.right, c.bottom);
  *rect = RECT{a.x, a.y, b.x, b.y};
  return RegionType(c);
}

BOOL PtVisible(HDC hdc, int x, int y) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  RECT c = dc->DeviceClip(dc->View());
  POINT p = dc->ToDevice(x, y);
  // Right and bottom are exclusive: with a clip from 0 to 100, x 99 is visible and 100 is not.
  return p.x >= c.left && p.x < c.right && p.y >= c.top && p.y < c.bottom;
}

}  // extern "C"
