// Windows' client surfaces and the contexts of BeginPaint, for the window
// system.
#pragma once

#include <w32/imaging.h>
#include <w32/user.h>

#include <memory>

namespace w32 {
namespace gdi {

// The client surface of a window (32 bits per pixel, top-down, white when
// new), sized to its client area; made or resized on the way. Null for an
// invalid window or an empty client area.
std::shared_ptr<Image> WindowImage(HWND hwnd);

// A context for BeginPaint: the window's client surface, drawing kept to
// `area` (client coordinates). Released with DeleteDC.
HDC CreatePaintDC(HWND hwnd, const RECT& area);

// WM_ERASEBKGND's default: fills what `hdc` may draw with the class
// background. Whether there was a background to fill.
bool EraseWindowBackground(HWND hwnd, HDC hdc);

}  // namespace gdi
}  // namespace w32
