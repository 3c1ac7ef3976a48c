// Injected clicks for the control tests: one real click (button down and
// up) at a point of a control, then the messages it caused are handled.
#pragma once

#include <w32/testing/ui.h>
#include <w32/user.h>

namespace uitest {

inline void ClickAt(HWND control, POINT point) {
  w32::testing::ForgetLastClick();
  w32::testing::InjectMouse(control, WM_LBUTTONDOWN, point.x, point.y);
  w32::testing::InjectMouse(control, WM_LBUTTONUP, point.x, point.y);
  w32::testing::PumpPending();
}

inline void ClickCentre(HWND control) {
  RECT r;
  GetClientRect(control, &r);
  ClickAt(control, POINT{r.right / 2, r.bottom / 2});
}

}  // namespace uitest
