// DrawDragRect: a dragged rectangle's frame drawn by inverting with a brush,
// so drawing the same frame twice takes it away again.
#include <w32/gdi.h>

#include <algorithm>

namespace {

// Inverts the band of `r` that lies outside `r` made smaller by `size`
// (the whole of `r` when nothing is left inside).
void InvertFrame(HDC hdc, const RECT& r, SIZE size, HBRUSH brush) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  HGDIOBJ old = SelectObject(hdc, brush ? static_cast<HGDIOBJ>(brush) : GetStockObject(GRAY_BRUSH));
  RECT in{std::max(r.left, r.left + size.cx), std::max(r.top, r.top + size.cy),
          std::min(r.right, r.right - size.cx), std::min(r.bottom, r.bottom - size.cy)};
  const int width = r.right - r.left;
  if (in.right <= in.left || in.bottom <= in.top) {
    PatBlt(hdc, r.left, r.top, width, r.bottom - r.top, PATINVERT);
  } else {
    PatBlt(hdc, r.left, r.top, width, in.top - r.top, PATINVERT);
    PatBlt(hdc, r.left, in.bottom, width, r.bottom - in.bottom, PATINVERT);
    PatBlt(hdc, r.left, in.top, in.left - r.left, in.bottom - in.top, PATINVERT);
    PatBlt(hdc, in.right, in.top, r.right - in.right, in.bottom - in.top, PATINVERT);
  }
  SelectObject(hdc, old);
}

}  // namespace

extern "C" void DrawDragRect(HDC hdc, const RECT* rect, SIZE size, const RECT* rectLast,
                             SIZE sizeLast, HBRUSH brush, HBRUSH brushLast) {
  if (!hdc) return;
  if (rectLast) InvertFrame(hdc, *rectLast, sizeLast, brushLast ? brushLast : brush);
  if (rect) InvertFrame(hdc, *rect, size, brush);
}
