// What the screen shows of a window: its surface with its visible children
// laid over it, shared by presenters and the test captures.
#pragma once

#include <w32/imaging.h>
#include <w32/user.h>

namespace w32 {
namespace gdi {

// Lays `hwnd`'s client surface, then its visible children (their frames
// drawn, each kept inside its parent's client area), into `out` (24 or 32
// bits per pixel, top-down) with the client area's top left at (ox, oy).
// Nothing lands outside `clip` (coordinates of `out`).
void ComposeClient(HWND hwnd, Image& out, int ox, int oy, RECT clip, bool withChildren);

}  // namespace gdi
}  // namespace w32
