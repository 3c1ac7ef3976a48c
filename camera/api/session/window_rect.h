// Where a slot's display sits in the caller's window.
#pragma once

#include <w32/types.h>

namespace mvcam {

// The client rectangle of `window`; all zero when it cannot be read (no
// window, or not a window).
RECT WindowClientRect(HWND window);

// The rectangle at (x, y) that is width x height, from a caller; false for
// a negative side or an edge beyond what an int holds.
bool RectOfSize(int x, int y, int width, int height, RECT& rect);

}  // namespace mvcam
