// Composition of a window as the screen shows it: the surfaces of its
// window tree, and for presenters the frame and caption of a top-level
// window.
#include "gdi/compose.h"

#include "gdi/pixel_view.h"
#include "gdi/surface.h"
#include "gdi/window_surface.h"
#include "user/user_lock.h"
#include "user/window.h"

#include <w32/gdi.h>
#include <w32/presenter.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace w32 {
namespace gdi {

namespace {

// Builds a picture of a window by copying surfaces and painting frames into an image.
// ComposeWindow reads a top-level window's geometry, creates the image, paints frame and caption,
// then passes the client area to ComposeClient, which calls itself for each visible child. Window
// data is copied out under UserLock() and drawn after the lock is released, so the tree can change
// between two levels. Clip rectangles only shrink on the way down, and the pixel loops rely on
// them to stay inside the image.
struct ChildPlacement {
  HWND hwnd;
  RECT frame;  // in the parent's client coordinates
  RECT insets;
  DWORD style;
};

// Disjoint inputs collapse to an empty rectangle, not an inverted one: [0,10) with [20,30) gives
// left 20 and right 10, and right is then raised to 20. Callers cast widths to size_t, where a
// negative value would become huge.
RECT Intersect(RECT a, const RECT& b) {
  a.left = std::max(a.left, b.left);
  a.top = std::max(a.top, b.top);
  a.right = std::min(a.right, b.right);
  a.bottom = std::min(a.bottom, b.bottom);
  if (a.right < a.left) a.right = a.left;
  if (a.bottom < a.top) a.bottom = a.top;
  return a;
}

// Does no clipping of its own, so `r` must already lie inside the image.
void Fill(Image& img, RECT r, COLORREF c) {
  const int bytes = img.GetBPP() / 8;
  // Memory order is blue, green, red; a 24-bit image takes the first three bytes and a 32-bit one
  // also the zero.
  const uint8_t px[4] = {GetBValue(c), GetGValue(c), GetRValue(c), 0};
  for (int y = r.top; y < r.bottom; ++y) {
    auto* row = static_cast<uint8_t*>(img.GetPixelAddress(0, y));
    for (int x = r.left; x < r.right; ++x) memcpy(row + x * bytes, px, static_cast<size_t>(bytes));
  }
}

}  // namespace

void ComposeClient(HWND hwnd, Image& out, int ox, int oy, RECT clip, bool withChildren) {
  // Keeps every later GetPixelAddress within the image. An empty result ends the call before the
  // children, which could not show either.
  clip = Intersect(clip, RECT{0, 0, out.GetWidth(), out.GetHeight()});
  if (clip.right <= clip.left || clip.bottom <= clip.top) return;
  const int bytes = out.GetBPP() / 8;
  // A window without a surface copies nothing, but its children are still composed.
  if (auto surface = WindowImage(hwnd)) {
    PixelView src = ViewOf(*surface);
    RECT r = Intersect(RECT{ox, oy, ox + src.width, oy + src.height}, clip);
    for (int ty = r.top; ty < r.bottom; ++ty) {
      // Maps the target back to the source: with ox 10 and r.left 15, reading starts at source
      // column 5, byte 20.
      const uint8_t* in = src.Row(ty - oy) + (r.left - ox) * 4;
      auto* row = static_cast<uint8_t*>(out.GetPixelAddress(r.left, ty));
      if (bytes == 4) {
        memcpy(row, in, static_cast<size_t>(r.right - r.left) * 4);
      } else {
        for (int x = r.left; x < r.right; ++x, in += 4, row += 3) memcpy(row, in, 3);
      }
    }
  }
  if (!withChildren) return;
  std::vector<ChildPlacement> children;
  RECT client{};
  {
    // The lock must end with this block: the recursion below takes it again, and a std::mutex
    // cannot be locked twice by one thread.
    std::lock_guard<std::mutex> lock(user::UserLock());
    auto win = user::LookupWindowLocked(hwnd);
    if (!win) return;
    client = user::ClientRectOf(*win);
    // Bottom of the z-order first, so the top child ends up on top.
    for (auto it = win->children.rbegin(); it != win->children.rend(); ++it) {
      auto c = user::LookupWindowLocked(*it);
      // Skipping a hidden child leaves out its whole subtree, since the recursion never reaches
      // it.
      if (!c || !(c->style & WS_VISIBLE)) continue;
      children.push_back(
          ChildPlacement{c->handle, c->rect, user::NonClientInsets(c->style, c->exStyle), c->style});
    }
  }
  // Children stay inside the client area of their parent.
  RECT inside = Intersect(clip, RECT{ox, oy, ox + client.right, oy + client.bottom});
  for (const ChildPlacement& c : children) {
    RECT outer{ox + c.frame.left, oy + c.frame.top, ox + c.frame.right, oy + c.frame.bottom};
    if (c.insets.left || c.insets.top || c.insets.right || c.insets.bottom) {
      // The frame: the window colour's dark edge, a caption band.
      Fill(out, Intersect(outer, inside), GetSysColor(COLOR_WINDOWFRAME));
      // WS_CAPTION is made of two bits, one of them WS_BORDER, so a plain non-zero test would give
      // bordered windows a caption.
      if ((c.style & WS_CAPTION) == WS_CAPTION) {
        RECT caption{outer.left, outer.top, outer.right, outer.top + c.insets.top};
        Fill(out, Intersect(caption, inside), GetSysColor(COLOR_ACTIVECAPTION));
      }
    }
    // The origin moves in by the child's insets, and the clip narrows to the child's own
    // rectangle, so grandchildren cannot spill out of it.
    ComposeClient(c.hwnd, out, outer.left + c.insets.left, outer.top + c.insets.top,
                  Intersect(inside, outer), true);
  }
}

}  // namespace gdi

namespace present {

namespace {

// The caption's text, drawn through a context of the layer into a band of
// its own, then copied into `out` at (x, y).
void DrawCaptionText(Image& out, const std::wstring& title, RECT band, const RECT& clip) {
  int w = band.right - band.left, h = band.bottom - band.top;
  if (w <= 0 || h <= 0 || title.empty()) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  // A negative height makes the rows top-down, as the row arithmetic of the copy below expects.
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bmp || !bits) {
    DeleteDC(dc);
    return;
  }
  HGDIOBJ oldBmp = SelectObject(dc, bmp);
  RECT all{0, 0, w, h};
  // The band is filled again here because the copy replaces whole pixels, background included.
  HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_ACTIVECAPTION));
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  RECT text{6, 0, w - 4, h};
  DrawTextW(dc, title.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  // The bitmap and font are selected out before the bitmap and context are deleted.
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBmp);
  RECT r = gdi::Intersect(band, clip);
  // Must run before DeleteObject(bmp), which frees `bits`. The source offset counts from the band,
  // not the clip: with w 200, two rows down and six pixels in, it is (2 * 200 + 6) * 4 = 1624
  // bytes. `out` has to be 32-bit.
  for (int y = r.top; y < r.bottom; ++y)
    memcpy(out.GetPixelAddress(r.left, y),
           static_cast<const uint8_t*>(bits) + (static_cast<size_t>(y - band.top) * w + (r.left - band.left)) * 4,
           static_cast<size_t>(r.right - r.left) * 4);
  DeleteObject(bmp);
  DeleteDC(dc);
}

}  // namespace

// `area` is measured from the top left of the window's outer frame. Gives false for a child, the
// desktop, an unknown window, an empty overlap or a failed Create.
bool ComposeWindow(HWND top, const RECT& area, Image* out) {
  if (!out) return false;
  RECT outer{}, insets{};
  DWORD style = 0;
  std::wstring title;
  {
    std::lock_guard<std::mutex> lock(user::UserLock());
    auto win = user::LookupWindowLocked(top);
    if (!win || win->parent || win == user::DesktopWindowLocked()) return false;
    outer = RECT{0, 0, win->rect.right - win->rect.left, win->rect.bottom - win->rect.top};
    insets = user::NonClientInsets(win->style, win->exStyle);
    style = win->style;
    title = win->text;
  }
  RECT want = gdi::Intersect(area, outer);
  int w = want.right - want.left, h = want.bottom - want.top;
  if (w <= 0 || h <= 0) return false;
  if (!out->Create(w, -h, 32)) return false;
  // Whatever no frame or surface covers stays white.
  for (int y = 0; y < h; ++y) memset(out->GetPixelAddress(0, y), 0xFF, static_cast<size_t>(w) * 4);
  // `out` shows `want`: window point (x, y) lands at (x - want.left, y - want.top).
  const int dx = -want.left, dy = -want.top;
  RECT clip{0, 0, w, h};
  if (insets.left || insets.top || insets.right || insets.bottom) {
    RECT frame{outer.left + dx, outer.top + dy, outer.right + dx, outer.bottom + dy};
    gdi::Fill(*out, gdi::Intersect(frame, clip), GetSysColor(COLOR_WINDOWFRAME));
    if ((style & WS_CAPTION) == WS_CAPTION) {
      // The side inset also serves as the thickness of the top edge: with insets of 4 left and 27
      // top, the band runs from 4 to 27.
      RECT band{frame.left + insets.left, frame.top + insets.left, frame.right - insets.right,
                frame.top + insets.top};
      gdi::Fill(*out, gdi::Intersect(band, clip), GetSysColor(COLOR_ACTIVECAPTION));
      DrawCaptionText(*out, title, band, clip);
    }
  }
  // The origin may be negative: a left inset of 4 with want.left 10 gives -6, and the clip cuts
  // off the columns before 0.
  gdi::ComposeClient(top, *out, insets.left + dx, insets.top + dy, clip, true);
  return true;
}

}  // namespace present
}  // namespace w32
