// Placement and visibility: ShowWindow, IsWindowVisible, IsIconic,
// IsZoomed, EnableWindow, IsWindowEnabled, SetWindowPos, MoveWindow,
// BringWindowToTop, GetWindowRect, GetClientRect, ClientToScreen,
// ScreenToClient, MapWindowPoints, AdjustWindowRect(Ex).
//
// A window is moved and shown by its own thread: calls from another thread
// run there, as on Windows. SetWindowPos sends WM_WINDOWPOSCHANGING and
// WM_WINDOWPOSCHANGED; the default procedure turns the latter into WM_MOVE
// and WM_SIZE when the client area moved or changed size.
#include "user/messaging.h"
#include "user/paint_state.h"
#include "user/presenter_notice.h"
#include "user/user_lock.h"
#include "user/window.h"

#include <w32/error.h>
#include <w32/sync.h>

#include <algorithm>

namespace w32 {
namespace user {

namespace {

// The screen height of 1080 used in window_table.cpp less those 40 pixels, so it has to change
// with that height. ShowOnThread pairs it with a width of 1920.
constexpr int kWorkAreaBottom = 1040;  // a 40-pixel task bar below

// A window without a queue counts as the caller's own, so the call runs in place instead of being
// handed to another thread.
bool OnOwnThread(const Window& win) { return !win.queue || win.tid == GetCurrentThreadId(); }

// Runs `call` for the window on the window's own thread: right here when
// that is the caller's.
template <class Call>
BOOL OnWindowThread(HWND hwnd, Call call) {
  // This lookup takes and releases UserLock before `call` runs. The lock is a plain std::mutex and
  // the callbacks lock it themselves, so holding it here would deadlock.
  auto win = LookupWindowOrFail(hwnd);
  if (!win) return FALSE;
  if (OnOwnThread(*win)) return call();
  return static_cast<BOOL>(RunOnWindowThread(hwnd, call));
}

// A rectangle of the window as rectOf(window) gives it, under the lock.
template <class RectOf>
BOOL ReadWindowRect(HWND hwnd, LPRECT rect, RectOf rectOf) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The lock stays held while rectOf runs, because the screen position is found by walking up the
  // parents with LookupWindowLocked.
  std::lock_guard<std::mutex> lock(UserLock());
  auto win = LookupWindowLockedOrFail(hwnd);
  if (!win) return FALSE;
  *rect = rectOf(*win);
  return TRUE;
}

// Moves `point` by `sign` times the window's client origin on the screen.
BOOL ShiftByClientOrigin(HWND hwnd, LPPOINT point, int sign) {
  if (!point) return FALSE;
  std::lock_guard<std::mutex> lock(UserLock());
  auto win = LookupWindowLockedOrFail(hwnd);
  if (!win) return FALSE;
  POINT o = ClientOriginOnScreen(*win);
  // With a client origin of (100, 50), the client point (5, 5) becomes (105, 55) for sign 1, and
  // sign -1 takes it back to (5, 5).
  point->x += sign * o.x;
  point->y += sign * o.y;
  return TRUE;
}

// Moves the window within its sibling list, where index 0 is the top of the z-order. The caller
// holds UserLock. If the parent is no longer in the table, the order is left alone.
void ReorderLocked(Window& win, HWND after) {
  std::vector<HWND>* sib;
  if (win.parent) {
    auto p = LookupWindowLocked(win.parent);
    if (!p) return;
    sib = &p->children;
  } else {
    sib = &TopLevelOrderLocked();
  }
  // Taking the handle out first keeps it in the list once. It also means that a window placed
  // after itself is not found below and goes to the top.
  sib->erase(std::remove(sib->begin(), sib->end(), win.handle), sib->end());
  // These three are treated alike: no separate topmost group is kept. HWND_TOP is a null handle,
  // so a null `after` lands here too.
  if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
    sib->insert(sib->begin(), win.handle);
  } else if (after == HWND_BOTTOM) {
    sib->push_back(win.handle);
  } else {
    auto it = std::find(sib->begin(), sib->end(), after);
    // The window goes directly below `after`. Moving C after A in [A, B, C] first gives [A, B],
    // then [A, C, B]. An `after` that is not a sibling puts the window on top.
    sib->insert(it == sib->end() ? sib->begin() : it + 1, win.handle);
  }
}

// Works in two locked sections with a message between them, since a window procedure may call back
// into functions that take UserLock. It must run on the window's own thread.
BOOL SetPosOnThread(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  WINDOWPOS wp{hwnd, after, x, y, cx, cy, flags};
  {
    std::lock_guard<std::mutex> lock(UserLock());
    auto win = LookupWindowLockedOrFail(hwnd);
    if (!win) return FALSE;
    // The current values replace the ignored arguments, so the message handler sees the real
    // rectangle. The second section applies wp whatever these two flags say, so without this step
    // BringWindowToTop, which passes zeros, would collapse the window.
    if (flags & SWP_NOMOVE) {
      wp.x = win->rect.left;
      wp.y = win->rect.top;
    }
    if (flags & SWP_NOSIZE) {
      wp.cx = win->rect.right - win->rect.left;
      wp.cy = win->rect.bottom - win->rect.top;
    }
  }
  // The handler gets a pointer to wp and may change it, so the code below reads wp and wp.flags
  // and not the original arguments.
  if (!(flags & SWP_NOSENDCHANGING))
    SendMessageW(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  bool show = false, hide = false;
  {
    std::lock_guard<std::mutex> lock(UserLock());
    // The handler may have destroyed the window, so it is looked up again by handle.
    auto win = LookupWindowLocked(hwnd);
    if (!win) return FALSE;
    // Negative sizes become zero, so the stored rectangle never has its right edge left of its
    // left edge.
    wp.cx = std::max(wp.cx, 0);
    wp.cy = std::max(wp.cy, 0);
    RECT oldClient = ClientRectOf(*win);
    RECT oldInsets = NonClientInsets(win->style, win->exStyle);
    POINT oldOrigin{win->rect.left + oldInsets.left, win->rect.top + oldInsets.top};
    win->rect = RECT{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
    RECT newClient = ClientRectOf(*win);
    POINT newOrigin{win->rect.left + oldInsets.left, win->rect.top + oldInsets.top};
    // Client rectangles start at (0, 0), so comparing right and bottom compares width and height.
    bool sized = newClient.right != oldClient.right || newClient.bottom != oldClient.bottom;
    // These two flags tell the receiver of WM_WINDOWPOSCHANGED what stayed the same, which decides
    // whether WM_SIZE and WM_MOVE follow.
    if (!sized) wp.flags |= SWP_NOCLIENTSIZE;
    if (newOrigin.x == oldOrigin.x && newOrigin.y == oldOrigin.y) wp.flags |= SWP_NOCLIENTMOVE;
    if (!(wp.flags & SWP_NOZORDER)) ReorderLocked(*win, wp.hwndInsertAfter);
    if ((wp.flags & SWP_SHOWWINDOW) && !(win->style & WS_VISIBLE)) {
      win->style |= WS_VISIBLE;
      show = true;
    }
    if ((wp.flags & SWP_HIDEWINDOW) && (win->style & WS_VISIBLE)) {
      ValidateLocked(*win, nullptr, true);
      win->style &= ~WS_VISIBLE;
      hide = true;
    }
    // Showing the window invalidates it even with SWP_NOREDRAW, a change of client size does so
    // without that flag, and a plain move does not.
    if (show || (sized && !(wp.flags & SWP_NOREDRAW))) InvalidateLocked(*win, nullptr, true, show);
  }
  (void)hide;
  SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  return TRUE;
}

// Returns whether the window was visible before the call, not whether the call worked. Like
// SetPosOnThread, it drops UserLock around messages and looks the window up again afterwards.
BOOL ShowOnThread(HWND hwnd, int command) {
  bool wasVisible;
  {
    std::lock_guard<std::mutex> lock(UserLock());
    auto win = LookupWindowLockedOrFail(hwnd);
    if (!win) return FALSE;
    wasVisible = (win->style & WS_VISIBLE) != 0;
  }
  const bool show = command != SW_HIDE;
  // Sent while the style still holds the old state, and skipped when visibility does not change.
  if (show != wasVisible) SendMessageW(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  bool activate = false, maximize = false, minimize = false, restore = false;
  bool child;
  {
    std::lock_guard<std::mutex> lock(UserLock());
    auto win = LookupWindowLocked(hwnd);
    if (!win) return wasVisible;
    child = (win->style & WS_CHILD) != 0;
    if (show) {
      if (!wasVisible) {
        win->style |= WS_VISIBLE;
        InvalidateLocked(*win, nullptr, true, true);
      }
      switch (command) {
        // A state the window already has leaves its flag false, so repeating the command does not
        // send WM_SIZE again. SW_SHOW takes the default case and keeps a minimized or maximized
        // state.
        case SW_SHOWMAXIMIZED: maximize = !(win->style & WS_MAXIMIZE); break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case SW_SHOWMINNOACTIVE: minimize = !(win->style & WS_MINIMIZE); break;
        case SW_RESTORE:
        case SW_SHOWNORMAL:
          restore = (win->style & (WS_MINIMIZE | WS_MAXIMIZE)) != 0;
          break;
        default: break;
      }
      // A child window is never activated here. Of the minimizing commands, SW_SHOWMINIMIZED alone
      // still activates.
      activate = !child && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE &&
                 command != SW_SHOWMINNOACTIVE && command != SW_MINIMIZE;
    } else if (wasVisible) {
      ValidateLocked(*win, nullptr, true);
      win->style &= ~WS_VISIBLE;
      if (win->queue) {
        MessageQueue& q = *win->queue;
        // A hidden window must not keep the keyboard, so focus is dropped if it is on this window
        // or on a descendant.
        if (q.focus && (q.focus == hwnd || IsChildLocked(hwnd, q.focus))) q.focus = nullptr;
        if (q.active == hwnd) q.active = nullptr;
      }
    }
  }
  // UserLock is released by now, which SetPosOnThread needs because it takes the lock itself.
  if (maximize || minimize || restore) {
    LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    // Both bits are cleared before one is set, so the window is never marked minimized and
    // maximized at once. A restore leaves both clear.
    style &= ~static_cast<LONG_PTR>(WS_MAXIMIZE | WS_MINIMIZE);
    if (maximize) style |= WS_MAXIMIZE;
    if (minimize) style |= WS_MINIMIZE;
    SetWindowLongPtrW(hwnd, GWL_STYLE, style);
    if (maximize && !child) {
      SetPosOnThread(hwnd, nullptr, 0, 0, 1920, kWorkAreaBottom, SWP_NOZORDER | SWP_NOACTIVATE);
      SendMessageW(hwnd, WM_SIZE, SIZE_MAXIMIZED, 0);
    } else if (minimize) {
      SendMessageW(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
    }
  }
  if (activate) SetActiveWindow(hwnd);
  return wasVisible;
}

}  // namespace

}  // namespace user
}  // namespace w32

using namespace w32::user;

extern "C" {

// FALSE can mean a bad handle or a window that was hidden before, so the notice goes out without
// testing the result.
BOOL ShowWindow(HWND hwnd, int command) {
  BOOL was = OnWindowThread(hwnd, [=] { return ShowOnThread(hwnd, command); });
  NoticeWindowChange(hwnd);
  return was;
}

// The parents count too: a window with WS_VISIBLE inside a hidden parent is reported as not
// visible.
BOOL IsWindowVisible(HWND hwnd) {
  std::lock_guard<std::mutex> lock(UserLock());
  auto win = LookupWindowLocked(hwnd);
  return win && IsVisibleLocked(*win);
}

BOOL IsIconic(HWND hwnd) {
  auto win = LookupWindow(hwnd);
  return win && (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_MINIMIZE);
}

BOOL IsZoomed(HWND hwnd) {
  auto win = LookupWindow(hwnd);
  return win && (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_MAXIMIZE);
}

// Returns the earlier disabled state, so FALSE means the window was enabled or the handle is
// unknown. The style is changed on the calling thread.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  bool wasDisabled;
  {
    std::lock_guard<std::mutex> lock(UserLock());
    auto win = LookupWindowLockedOrFail(hwnd);
    if (!win) return FALSE;
    wasDisabled = (win->style & WS_DISABLED) != 0;
    // Nothing to change, so no message is sent. Enabling an enabled window compares false with
    // false and returns here.
    if (wasDisabled == !enable) return wasDisabled;
    if (enable)
      win->style &= ~WS_DISABLED;
    else
      win->style |= WS_DISABLED;
    if (!enable && win->queue) {
      MessageQueue& q = *win->queue;
      // Focus on a child of the disabled window stays, unlike when hiding in ShowOnThread.
      if (q.focus == hwnd) q.focus = nullptr;
    }
  }
  SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  NoticeWindowChange(hwnd);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  auto win = LookupWindow(hwnd);
  return win && !(GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_DISABLED);
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  BOOL ok = OnWindowThread(
      hwnd, [=] { return SetPosOnThread(hwnd, insertAfter, x, y, cx, cy, flags); });
  if (ok) NoticeWindowChange(hwnd);
  return ok;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) {
  return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  // A child's rect is relative to its parent's client area. A child at (10, 10) to (60, 40) in a
  // parent whose client origin is (100, 80) gives (110, 90) to (160, 120).
  return ReadWindowRect(hwnd, rect, [](const Window& win) {
    POINT o = WindowOriginOnScreen(win);
    return RECT{o.x, o.y, o.x + win.rect.right - win.rect.left,
                o.y + win.rect.bottom - win.rect.top};
  });
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  return ReadWindowRect(hwnd, rect, [](const Window& win) { return ClientRectOf(win); });
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) { return ShiftByClientOrigin(hwnd, point, 1); }

BOOL ScreenToClient(HWND hwnd, LPPOINT point) { return ShiftByClientOrigin(hwnd, point, -1); }

// A null window stands for the screen, whose origin stays (0, 0).
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  POINT a{0, 0}, b{0, 0};
  {
    std::lock_guard<std::mutex> lock(UserLock());
    if (from) {
      auto w = LookupWindowLockedOrFail(from);
      if (!w) return 0;
      a = ClientOriginOnScreen(*w);
    }
    if (to) {
      auto w = LookupWindowLockedOrFail(to);
      if (!w) return 0;
      b = ClientOriginOnScreen(*w);
    }
  }
  // Origins of (100, 50) and (30, 20) give a shift of (70, 30). Null `points` skips the loop, but
  // the shift is still returned.
  LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  // The horizontal shift is in the low word, the vertical one in the high word. Zero is also the
  // failure result, so two windows with the same origin look like an error.
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A window that is neither child nor popup is overlapped and has a caption even if the caller
  // did not ask for one.
  if (!(style & (WS_CHILD | WS_POPUP))) style |= WS_CAPTION;
  RECT in = NonClientInsets(style, exStyle);
  // For style 0 the insets are 3 on the sides and bottom and 26 on top, so (0, 0, 200, 100)
  // becomes (-3, -26, 203, 103). A menu moves the top to -46.
  rect->left -= in.left;
  rect->top -= in.top + (menu ? 20 : 0);
  rect->right += in.right;
  rect->bottom += in.bottom;
  return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
  return AdjustWindowRectEx(rect, style, menu, 0);
}

}  // extern "C"
