// The user's actions on the picture dialog, as injected mouse input that
// goes through the dialog's windows and messages.
#pragma once

#include "picture_dialog.h"

#include <w32/testing/ui.h>
#include <w32/user.h>

namespace velmora {
namespace input {

inline void Press(HWND control, UINT down, UINT up, POINT point) {
  w32::testing::ForgetLastClick();
  w32::testing::InjectMouse(control, down, point.x, point.y);
  if (up) w32::testing::InjectMouse(control, up, point.x, point.y);
  w32::testing::PumpPending();
}

// A left click at a point of a control (list 208 takes client points).
inline void LeftClick(HWND control, POINT point) { Press(control, WM_LBUTTONDOWN, WM_LBUTTONUP, point); }
inline void RightClick(HWND control, POINT point) { Press(control, WM_RBUTTONDOWN, WM_RBUTTONUP, point); }
inline void DoubleClick(HWND control, POINT point) { Press(control, WM_LBUTTONDBLCLK, WM_LBUTTONUP, point); }

// A click in the middle of a check box.
inline void ClickBox(w32::ui::CButton& box) {
  RECT r;
  box.GetClientRect(&r);
  LeftClick(box, POINT{r.right / 2, r.bottom / 2});
}

// The user picks line `index` of a list box; a line past the end is a
// click below the last line, which picks nothing.
inline void PickLine(w32::ui::CListBox& list, int index) {
  int height = static_cast<int>(list.SendMessage(LB_GETITEMHEIGHT));
  int line = index < 0 ? list.GetCount() + 1 : index;
  LeftClick(list, POINT{4, line * height + height / 2});
}

}  // namespace input
}  // namespace velmora
