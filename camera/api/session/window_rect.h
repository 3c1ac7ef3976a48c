// Where a slot's display sits in the caller's window.
#pragma once

#include <w32/types.h>

namespace mvcam {

// The client rectangle of `window`; all zero when it cannot be read (no
// window, or not a window).
RECT WindowClientRect(HWND window);

}  // namespace mvcam
