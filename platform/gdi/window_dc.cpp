// Window and screen contexts: GetDC, GetDCEx, GetWindowDC, ReleaseDC,
// WindowFromDC; the client surfaces behind them.
//
// Each window keeps its own client surface. A window's context draws into
// it, clipped to the client area (and to the invalid area for BeginPaint);
// the screen context draws into the desktop's 1920x1080 surface, made on
// first drawing. Tests read the surfaces, children laid over their parents
// (<w32/testing/ui.h>).
#include "gdi/window_surface.h"

#include "gdi/device_context.h"
#include "user/user_lock.h"
#include "user/window.h"

#include <w32/error.h>

#include <algorithm>
#include <cstring>

namespace w32 {
namespace gdi {

namespace {

std::shared_ptr<Image> NewSurfaceImage(int width, int height) {
  auto image = std::make_shared<Image>();
  if (!image->Create(width, -height, 32)) return nullptr;
  for (int y = 0; y < height; ++y) memset(image->GetPixelAddress(0, y), 0xFF, static_cast<size_t>(width) * 4);
  return image;
}

// The surface of a window's client area, followed as the window changes
// size (what was drawn stays where it was).
class WindowSurface : public Surface {
 public:
  explicit WindowSurface(HWND hwnd) : hwnd_(hwnd) {}
  PixelView View() override {
    image_ = WindowImage(hwnd_);
    return image_ ? ViewOf(*image_) : PixelView{};
  }

 private:
  HWND hwnd_;
  std::shared_ptr<Image> image_;  // kept while the context draws into it
};

std::shared_ptr<DeviceContext> NewWindowDc(HWND hwnd) {
  auto dc = NewDeviceContext(DeviceContext::Target::Window);
  dc->hwnd = hwnd;
  dc->surface = std::make_shared<WindowSurface>(hwnd);
  return dc;
}

}  // namespace

std::shared_ptr<Image> WindowImage(HWND hwnd) {
  std::lock_guard<std::mutex> lock(user::UserLock());
  auto win = user::LookupWindowLocked(hwnd);
  if (!win) return nullptr;
  RECT client = win == user::DesktopWindowLocked() ? win->rect : user::ClientRectOf(*win);
  int w = client.right - client.left, h = client.bottom - client.top;
  if (w <= 0 || h <= 0) return nullptr;
  auto current = std::static_pointer_cast<Image>(win->surface);
  if (current && current->GetWidth() == w && current->GetHeight() == h) return current;
  auto image = NewSurfaceImage(w, h);
  if (!image) return nullptr;
  if (current) {
    int cw = std::min(w, current->GetWidth()), ch = std::min(h, current->GetHeight());
    for (int y = 0; y < ch; ++y)
      memcpy(image->GetPixelAddress(0, y), current->GetPixelAddress(0, y), static_cast<size_t>(cw) * 4);
  }
  win->surface = image;
  return image;
}

HDC CreatePaintDC(HWND hwnd, const RECT& area) {
  auto dc = NewWindowDc(hwnd);
  dc->hasPaintClip = true;
  dc->paintClip = area;
  return InsertDc(dc);
}

bool EraseWindowBackground(HWND hwnd, HDC hdc) {
  HBRUSH background = nullptr;
  {
    std::lock_guard<std::mutex> lock(user::UserLock());
    auto win = user::LookupWindowLocked(hwnd);
    if (!win || !win->cls) return false;
    background = win->cls->background;
  }
  if (!background || !hdc) return false;
  RECT box;
  if (GetClipBox(hdc, &box) == RGN_ERROR) return false;
  return FillRect(hdc, &box, background) != 0;
}

}  // namespace gdi
}  // namespace w32

using namespace w32::gdi;

extern "C" {

HDC GetDC(HWND hwnd) {
  if (!hwnd) hwnd = GetDesktopWindow();
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  auto dc = NewWindowDc(hwnd);
  if (hwnd == GetDesktopWindow()) dc->target = DeviceContext::Target::Screen;
  return InsertDc(dc);
}

HDC GetDCEx(HWND hwnd, HRGN clip, DWORD) {
  HDC hdc = GetDC(hwnd);
  if (hdc && clip) SelectClipRgn(hdc, clip);
  return hdc;
}

// Window surfaces hold the client area only; the whole-window context is
// the client context.
HDC GetWindowDC(HWND hwnd) { return GetDC(hwnd); }

int ReleaseDC(HWND, HDC hdc) {
  auto dc = LookupDc(hdc);
  if (!dc || dc->target == DeviceContext::Target::Memory) return 0;
  DestroyDc(dc);
  return 1;
}

HWND WindowFromDC(HDC hdc) {
  auto dc = LookupDc(hdc);
  return dc ? dc->hwnd : nullptr;
}

}  // extern "C"
