// Message numbers the library sends or posts to the caller's windows. They
// are plain numbers, not registered messages.
#pragma once

#include <w32/types.h>

namespace mvcam {

// To the receiver window.
constexpr UINT kMsgFaceCaptured = 50000;   // sent; wParam a BSTR path the receiver frees
constexpr UINT kMsgHotKey = 50001;         // posted; wParam 0 Ctrl+Q, 1 Ctrl+W, 2 Ctrl+E
constexpr UINT kMsgFaceTurnResult = 50002; // posted; lParam 1 alive, 0 not proven
constexpr UINT kMsgBlinkResult = 50005;    // posted; lParam the blinks counted (0 to 4)

// To the window a slot was started with (WM_USER + 101, WM_USER + 102).
constexpr UINT kMsgUnrequestedStill = 1125;  // the still output delivered an unasked frame
constexpr UINT kMsgPreviewDoubleClick = 1126;

}  // namespace mvcam
