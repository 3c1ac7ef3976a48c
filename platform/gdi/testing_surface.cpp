// The test side of the surfaces: a window's client area as the screen
// would show it.
#include "gdi/compose.h"

#include <w32/error.h>
#include <w32/testing/ui.h>

#include <cstring>

namespace w32 {
namespace testing {

// A window's client area is composed onto a white 24-bit picture, which is then read for one pixel
// or saved as PNG. Both helpers go through CaptureWindow and give an error value when it fails, as
// it does for an empty client area.
bool CaptureWindow(HWND hwnd, Image* out, bool withChildren) {
  if (!out) return false;
  RECT client;
  if (!GetClientRect(hwnd, &client) || client.right <= 0 || client.bottom <= 0) return false;
  if (!out->Create(client.right, -client.bottom, 24)) return false;
  // Clearing row by row leaves any padding between rows out of it.
  for (int y = 0; y < client.bottom; ++y)
    memset(out->GetPixelAddress(0, y), 0xFF, static_cast<size_t>(client.right) * 3);
  gdi::ComposeClient(hwnd, *out, 0, 0, RECT{0, 0, client.right, client.bottom}, withChildren);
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
