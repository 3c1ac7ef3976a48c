// The test side of the surfaces: a window's client area as the screen
// would show it.
#include "gdi/window_surface.h"

#include "gdi/pixel_view.h"
#include "gdi/surface.h"
#include "user/user_lock.h"
#include "user/window.h"

#include <w32/error.h>
#include <w32/testing/ui.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace w32 {
namespace testing {

namespace {

struct ChildPlacement {
  HWND hwnd;
  RECT frame;   // in the parent's client coordinates
  RECT insets;
  DWORD style;
  DWORD exStyle;
};

void FillRect24(Image& img, RECT r, COLORREF c) {
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, img.GetWidth());
  r.bottom = std::min<LONG>(r.bottom, img.GetHeight());
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) img.SetPixel(x, y, c);
}

// Lays `hwnd`'s client surface, then its visible children, into `out` with
// the client area's top left at (ox, oy).
void Compose(HWND hwnd, Image& out, int ox, int oy, bool withChildren) {
  auto surface = gdi::WindowImage(hwnd);
  if (surface) {
    gdi::PixelView src = gdi::ViewOf(*surface);
    for (int y = 0; y < src.height; ++y) {
      int ty = oy + y;
      if (ty < 0 || ty >= out.GetHeight()) continue;
      const uint8_t* in = src.Row(y);
      auto* row = static_cast<uint8_t*>(out.GetPixelAddress(0, ty));
      for (int x = 0; x < src.width; ++x) {
        int tx = ox + x;
        if (tx < 0 || tx >= out.GetWidth()) continue;
        memcpy(row + tx * 3, in + x * 4, 3);
      }
    }
  }
  if (!withChildren) return;
  std::vector<ChildPlacement> children;
  {
    std::lock_guard<std::mutex> lock(user::UserLock());
    auto win = user::LookupWindowLocked(hwnd);
    if (!win) return;
    // Bottom of the z-order first, so the top child ends up on top.
    for (auto it = win->children.rbegin(); it != win->children.rend(); ++it) {
      auto c = user::LookupWindowLocked(*it);
      if (!c || !(c->style & WS_VISIBLE)) continue;
      children.push_back(ChildPlacement{c->handle, c->rect,
                                        user::NonClientInsets(c->style, c->exStyle), c->style,
                                        c->exStyle});
    }
  }
  for (const ChildPlacement& c : children) {
    RECT outer{ox + c.frame.left, oy + c.frame.top, ox + c.frame.right, oy + c.frame.bottom};
    if (c.insets.left || c.insets.top || c.insets.right || c.insets.bottom) {
      // The frame: the window colour's dark edge, a caption band.
      FillRect24(out, outer, GetSysColor(COLOR_WINDOWFRAME));
      if ((c.style & WS_CAPTION) == WS_CAPTION) {
        RECT caption{outer.left, outer.top, outer.right, outer.top + c.insets.top};
        FillRect24(out, caption, GetSysColor(COLOR_ACTIVECAPTION));
      }
    }
    Compose(c.hwnd, out, outer.left + c.insets.left, outer.top + c.insets.top, true);
  }
}

}  // namespace

bool CaptureWindow(HWND hwnd, Image* out, bool withChildren) {
  if (!out) return false;
  RECT client;
  if (!GetClientRect(hwnd, &client) || client.right <= 0 || client.bottom <= 0) return false;
  if (!out->Create(client.right, -client.bottom, 24)) return false;
  for (int y = 0; y < client.bottom; ++y)
    memset(out->GetPixelAddress(0, y), 0xFF, static_cast<size_t>(client.right) * 3);
  Compose(hwnd, *out, 0, 0, withChildren);
  return true;
}

COLORREF WindowPixel(HWND hwnd, int x, int y, bool withChildren) {
  Image img;
  if (!CaptureWindow(hwnd, &img, withChildren)) return CLR_INVALID;
  return img.GetPixel(x, y);
}

HRESULT DumpWindowPng(HWND hwnd, const wchar_t* path, bool withChildren) {
  Image img;
  if (!CaptureWindow(hwnd, &img, withChildren)) return E_INVALIDARG;
  return img.Save(path, ImageFormat::Png);
}

}  // namespace testing
}  // namespace w32
