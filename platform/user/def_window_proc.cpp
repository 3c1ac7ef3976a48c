// DefWindowProcA/W: what a window does with the messages its procedure
// leaves to the system.
#include "gdi/window_surface.h"
#include "user/ansi_text.h"
#include "user/messaging.h"
#include "user/presenter_notice.h"
#include "user/user_lock.h"
#include "user/window.h"

#include <w32/error.h>

#include <algorithm>
#include <cstring>

namespace w32 {
namespace user {

namespace {

// Takes the text by value and moves it in, so any conversion is finished before the lock is taken.
// An unknown window is ignored.
void SetText(HWND hwnd, std::wstring text) {
  std::lock_guard<std::mutex> lock(UserLock());
  if (auto win = LookupWindowLocked(hwnd)) win->text = std::move(text);
}

// Returns a copy, so callers can convert and measure it after the lock is released. An unknown
// window reads as empty text.
std::wstring TextOf(HWND hwnd) {
  std::lock_guard<std::mutex> lock(UserLock());
  auto win = LookupWindowLocked(hwnd);
  return win ? win->text : std::wstring();
}

// `size` counts the terminator, in bytes for ANSI and in wide characters otherwise. "Hello" with
// size 4 copies min(5, 3) = 3 characters, ends them with a null and returns 3.
LRESULT CopyText(HWND hwnd, WPARAM size, LPARAM buffer, bool ansi) {
  // Size 0 must stop here: size - 1 is unsigned and would wrap to a huge limit.
  if (!buffer || size == 0) return 0;
  std::wstring text = TextOf(hwnd);
  if (ansi) {
    std::string a = WideToAnsi(text);
    size_t n = std::min(a.size(), static_cast<size_t>(size - 1));
    memcpy(reinterpret_cast<char*>(buffer), a.data(), n);
    reinterpret_cast<char*>(buffer)[n] = '\0';
    return static_cast<LRESULT>(n);
  }
  size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  wmemcpy(reinterpret_cast<wchar_t*>(buffer), text.data(), n);
  reinterpret_cast<wchar_t*>(buffer)[n] = L'\0';
  return static_cast<LRESULT>(n);
}

// Source of WM_MOVE and WM_SIZE after a position change: a procedure that keeps
// WM_WINDOWPOSCHANGED to itself gets neither from here. The numbers come from the window's present
// state; the WINDOWPOS supplies just the flags that suppress one or the other.
void SendMoveAndSize(HWND hwnd, const WINDOWPOS& wp) {
  RECT client;
  POINT origin;
  bool maximized;
  {
    std::lock_guard<std::mutex> lock(UserLock());
    auto win = LookupWindowLocked(hwnd);
    if (!win) return;
    client = ClientRectOf(*win);
    origin = ClientOriginInParent(*win);
    maximized = (win->style & WS_MAXIMIZE) != 0;
  }
  if (!(wp.flags & SWP_NOCLIENTMOVE))
    SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
  if (!(wp.flags & SWP_NOCLIENTSIZE))
    SendMessageW(hwnd, WM_SIZE, maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                 MAKELPARAM(client.right, client.bottom));
}

LRESULT HitTest(HWND hwnd, LPARAM lParam) {
  // The macros sign-extend, so points with negative screen coordinates stay negative.
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  std::lock_guard<std::mutex> lock(UserLock());
  auto win = LookupWindowLocked(hwnd);
  if (!win) return HTNOWHERE;
  POINT w = WindowOriginOnScreen(*win);
  RECT outer{w.x, w.y, w.x + win->rect.right - win->rect.left,
             w.y + win->rect.bottom - win->rect.top};
  // Right and bottom edges are exclusive: a window at x 100 with width 50 covers 100 to 149.
  if (p.x < outer.left || p.x >= outer.right || p.y < outer.top || p.y >= outer.bottom)
    return HTNOWHERE;
  POINT c = ClientOriginOnScreen(*win);
  RECT client = ClientRectOf(*win);
  if (p.x >= c.x && p.x < c.x + client.right && p.y >= c.y && p.y < c.y + client.bottom)
    return HTCLIENT;
  RECT in = NonClientInsets(win->style, win->exStyle);
  // The left inset stands for the frame's thickness, so top minus left is the caption's height:
  // insets of 30 and 4 would give the 26 rows just above the client area. WS_CAPTION is two bits,
  // hence the comparison with the whole mask.
  if ((win->style & WS_CAPTION) == WS_CAPTION && p.y < c.y && p.y >= c.y - (in.top - in.left))
    return HTCAPTION;
  return HTBORDER;
}

// `ansi` tells how text behind lParam is encoded, and is passed on when a message is forwarded to
// the parent. The window's text itself is kept wide.
LRESULT DefProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool ansi) {
  switch (msg) {
    case WM_NCCREATE: {
      if (!lParam) return TRUE;
      if (ansi) {
        auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // The title is stored here and not by window creation itself, so a procedure that answers
        // WM_NCCREATE without calling DefWindowProc leaves the window untitled. Values that are
        // integer resources are not pointers and must not be read as text.
        if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) SetText(hwnd, AnsiToWide(cs->lpszName));
      } else {
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) SetText(hwnd, cs->lpszName);
      }
      return TRUE;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SETTEXT:
      if (ansi)
        SetText(hwnd, AnsiToWide(reinterpret_cast<const char*>(lParam)));
      else
        SetText(hwnd, lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"");
      return TRUE;
    case WM_GETTEXT:
      return CopyText(hwnd, wParam, lParam, ansi);
    // The ANSI length is that of the converted text, which can exceed the count of wide characters
    // when one takes several bytes.
    case WM_GETTEXTLENGTH: {
      std::wstring text = TextOf(hwnd);
      return static_cast<LRESULT>(ansi ? WideToAnsi(text).size() : text.size());
    }
    // The empty paint cycle validates the update region; without it WM_PAINT would keep coming
    // back.
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return gdi::EraseWindowBackground(hwnd, reinterpret_cast<HDC>(wParam)) ? 1 : 0;
    case WM_WINDOWPOSCHANGED:
      if (lParam) SendMoveAndSize(hwnd, *reinterpret_cast<const WINDOWPOS*>(lParam));
      return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL: {
      // A child passes the wheel on to its parent.
      HWND parent = nullptr;
      {
        std::lock_guard<std::mutex> lock(UserLock());
        auto win = LookupWindowLocked(hwnd);
        if (win && (win->style & WS_CHILD)) parent = win->parent;
      }
      // Sent after the lock is released. If the parent also leaves the message to the system, it
      // climbs on until a window handles it or a top-level one returns 0.
      return parent ? SendToWindow(parent, msg, wParam, lParam, ansi) : 0;
    }
    case WM_SETCURSOR: {
      // A child's parent decides first; then the class cursor in the client area.
      HWND parent = nullptr;
      // Read together with the parent in one locked step, because the parent's handler runs before
      // the cursor is used and may change or destroy this window.
      HCURSOR cursor = nullptr;
      {
        std::lock_guard<std::mutex> lock(UserLock());
        auto win = LookupWindowLocked(hwnd);
        if (!win) return FALSE;
        if (win->style & WS_CHILD) parent = win->parent;
        cursor = win->cls ? win->cls->cursor : nullptr;
      }
      if (parent && SendToWindow(parent, WM_SETCURSOR, wParam, lParam, ansi)) return TRUE;
      if (LOWORD(lParam) == HTCLIENT && cursor) {
        SetCursor(cursor);
        return TRUE;
      }
      return FALSE;
    }
    case WM_ACTIVATE:
      // A window being activated takes the focus unless it is minimized.
      if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(hwnd)) SetFocus(hwnd);
      return 0;
    case WM_NCHITTEST:
      return HitTest(hwnd, lParam);
    case kPresentActivate:
      // A presenter's click on an inactive top-level window activates it.
      if (IsWindowEnabled(hwnd)) SetActiveWindow(hwnd);
      return 0;
    case WM_MOUSEACTIVATE:
      return 1;  // MA_ACTIVATE
    case WM_QUERYENDSESSION:
      return TRUE;
    default:
      return 0;
  }
}

}  // namespace

}  // namespace user
}  // namespace w32

extern "C" {

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return w32::user::DefProc(hwnd, message, wParam, lParam, false);
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return w32::user::DefProc(hwnd, message, wParam, lParam, true);
}

}  // extern "C"
