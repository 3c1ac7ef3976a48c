// The record behind a window handle and the table that issues handles.
//
// Window handles are their own numbering, apart from kernel handles: a
// slot index in the low word and a reuse count in the high word, so a
// handle of a destroyed window stays invalid when its slot is used again.
// Every value fits an int.
#pragma once

#include "user/window_class.h"

#include <w32/user.h>

#include <memory>
#include <string>
#include <vector>

namespace w32 {
namespace user {

class MessageQueue;

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<WindowClass> cls;
  DWORD tid = 0;                         // owner thread; 0 for the desktop
  std::shared_ptr<MessageQueue> queue;   // the owner thread's queue
  WNDPROC proc = nullptr;
  bool unicode = true;                   // procedure takes wide text
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;                 // for WS_CHILD windows
  HWND owner = nullptr;                  // for owned top-level windows
  std::vector<HWND> children;            // z-order, top first
  LONG_PTR id = 0;                       // control id (the hMenu of a child)
  HINSTANCE instance = nullptr;
  LONG_PTR userData = 0;
  std::vector<uint8_t> extra;            // cbWndExtra bytes
  std::wstring text;
  std::vector<std::pair<std::wstring, HANDLE>> props;
  RECT rect{};                           // parent client (or screen) coordinates
  bool messageOnly = false;
  // What a presenter shows it as (a present::WindowKind), and whether it
  // runs a modal loop.
  int presentKind = 0;
  bool modal = false;

  // Paint state: the bounding rectangle of the invalid area, in client
  // coordinates, and whether it is to be erased first.
  RECT update{};
  bool erase = false;
  bool internalPaint = false;

  bool destroying = false;               // DestroyWindow has begun
  bool created = false;                  // WM_NCCREATE accepted

  // Client pixels, owned by the drawing layer (made on first use).
  std::shared_ptr<void> surface;

  bool NeedsPaint() const {
    return internalPaint || (update.right > update.left && update.bottom > update.top);
  }
};

// Under UserLock().
HWND InsertWindow(std::shared_ptr<Window> win);
void RemoveWindow(HWND hwnd);
std::shared_ptr<Window> LookupWindowLocked(HWND hwnd);
// As LookupWindowLocked, with the last error 1400 when there is no such
// window.
std::shared_ptr<Window> LookupWindowLockedOrFail(HWND hwnd);
std::vector<std::shared_ptr<Window>> AllWindowsLocked();
// Top-level windows in z-order, top first.
std::vector<HWND>& TopLevelOrderLocked();
std::shared_ptr<Window> DesktopWindowLocked();

// Takes UserLock().
std::shared_ptr<Window> LookupWindow(HWND hwnd);
// Looks up or sets ERROR_INVALID_WINDOW_HANDLE.
std::shared_ptr<Window> LookupWindowOrFail(HWND hwnd);

// Geometry, under UserLock().
RECT NonClientInsets(DWORD style, DWORD exStyle);
RECT ClientRectOf(const Window& win);               // (0, 0, width, height)
// The client area's top left where the window's rect is given: in the
// parent's client area, on the screen for a top-level window.
POINT ClientOriginInParent(const Window& win);
POINT ClientOriginOnScreen(const Window& win);
POINT WindowOriginOnScreen(const Window& win);
bool IsVisibleLocked(const Window& win);            // itself and every ancestor
bool IsChildLocked(HWND parent, HWND hwnd);
HWND RootOfLocked(HWND hwnd);

// Under UserLock() and SyncLock() taken inside: records an invalid area or
// its end so that the owner's queue reports QS_PAINT.
void SetUpdate(Window& win, const RECT& update, bool erase, bool internalPaint);

}  // namespace user
}  // namespace w32
