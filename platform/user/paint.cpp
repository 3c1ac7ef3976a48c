// Invalid areas and painting: InvalidateRect, ValidateRect, GetUpdateRect,
// UpdateWindow, RedrawWindow, BeginPaint, EndPaint.
//
// A window's invalid area is kept as its bounding rectangle; BeginPaint's
// context draws into the client surface within it. Hidden
// windows collect none (showing a window invalidates it whole), so WM_PAINT
// only ever comes for what can be seen.
#include "gdi/window_surface.h"
#include "user/messaging.h"
#include "user/paint_state.h"
#include "user/user_lock.h"
#include "user/window.h"

#include <w32/error.h>
#include <w32/sync.h>

#include <algorithm>

namespace w32 {
namespace user {

namespace {

// Keeps one bounding rectangle of stale client area per window, along with flags for erasing and
// for a paint without any area. Invalidation grows the rectangle, validation shrinks it, and
// BeginPaint takes it over and resets it. The functions ending in Locked expect the caller to hold
// UserLock, while the exported ones take it themselves. Messages are sent after the lock is
// released, because the handlers call back into functions that take it.
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Rectangles that merely touch or miss each other give all zeros, not an inverted rectangle.
RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  return Empty(r) ? RECT{} : r;
}

RECT Union(const RECT& a, const RECT& b) {
  // An empty side is left out, or its zeros would stretch the result to the origin. Otherwise the
  // result may cover ground that belongs to neither input.
  if (Empty(a)) return b;
  if (Empty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

// What remains of `u` without `v`, as a bounding rectangle: exact when `v`
// covers `u` or cuts a whole band off one side, else `u` unchanged.
RECT Subtract(const RECT& u, const RECT& v) {
  if (Empty(u) || Empty(Intersect(u, v))) return u;
  RECT r = u;
  // With u as 0,0,100,100, a v of 0,0,100,30 leaves 0,30,100,100. A band from 40 to 60 would leave
  // two pieces, which one rectangle cannot express, so u stays whole.
  bool fullWidth = v.left <= u.left && v.right >= u.right;
  bool fullHeight = v.top <= u.top && v.bottom >= u.bottom;
  if (fullWidth && fullHeight) return RECT{};
  if (fullWidth) {
    if (v.top <= u.top)
      r.top = v.bottom;
    else if (v.bottom >= u.bottom)
      r.bottom = v.top;
  } else if (fullHeight) {
    if (v.left <= u.left)
      r.left = v.right;
    else if (v.right >= u.right)
      r.right = v.left;
  }
  return Empty(r) ? RECT{} : r;
}

// Maps parent client coordinates to the child's: for a child at 10,10 the rectangle 0,0,50,50
// becomes -10,-10,40,40.
RECT ToChild(const RECT& r, const Window& child) {
  POINT o = ClientOriginInParent(child);
  return RECT{r.left - o.x, r.top - o.y, r.right - o.x, r.bottom - o.y};
}

std::shared_ptr<Window> OwnWindowOrFail(HWND hwnd) {
  auto win = LookupWindowOrFail(hwnd);
  // A window of another thread is refused if it has a queue; one without a queue is let through.
  if (win && win->tid != GetCurrentThreadId() && win->queue) {
    SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
    return nullptr;
  }
  return win;
}

// Sends WM_PAINT now to a window (and its descendants) that needs it.
void PaintNow(HWND hwnd, bool children) {
  bool needs;
  std::vector<HWND> kids;
  {
    std::lock_guard<std::mutex> lock(UserLock());
    auto win = LookupWindowLocked(hwnd);
    if (!win) return;
    needs = win->NeedsPaint() && IsVisibleLocked(*win);
    // The handles are copied because a paint handler may change the child list. A child destroyed
    // in the meantime fails its lookup and is skipped.
    if (children) kids = win->children;
  }
  if (needs) SendMessageW(hwnd, WM_PAINT, 0, 0);
  for (HWND c : kids) PaintNow(c, true);
}

std::vector<HWND> TopLevelTargets() {
  std::lock_guard<std::mutex> lock(UserLock());
  return TopLevelOrderLocked();
}

}  // namespace

void InvalidateLocked(Window& win, const RECT* rect, bool erase, bool children) {
  if (!IsVisibleLocked(win)) return;
  RECT client = ClientRectOf(win);
  RECT r = rect ? Intersect(*rect, client) : client;
  // The erase flag accumulates: a later call without erase does not cancel an earlier request.
  if (!Empty(r)) SetUpdate(win, Union(win.update, r), win.erase || erase, win.internalPaint);
  if (!children) return;
  for (HWND c : win.children) {
    auto child = LookupWindowLocked(c);
    if (!child) continue;
    if (rect) {
      RECT mapped = ToChild(r, *child);
      // Once the clipped area is empty the descent stops, as the children are reached just through
      // the part inside the parent's client area.
      if (!Empty(r)) InvalidateLocked(*child, &mapped, erase, true);
    } else {
      InvalidateLocked(*child, nullptr, erase, true);
    }
  }
}

void ValidateLocked(Window& win, const RECT* rect, bool children) {
  // Validating everything also drops the erase and internal paint requests; validating a part
  // keeps both, even if no area remains.
  if (!rect)
    SetUpdate(win, RECT{}, false, false);
  else
    SetUpdate(win, Subtract(win.update, *rect), win.erase, win.internalPaint);
  if (!children) return;
  for (HWND c : win.children) {
    auto child = LookupWindowLocked(c);
    if (!child) continue;
    if (rect) {
      RECT mapped = ToChild(*rect, *child);
      ValidateLocked(*child, &mapped, true);
    } else {
      ValidateLocked(*child, nullptr, true);
    }
  }
}

}  // namespace user
}  // namespace w32

using namespace w32::user;

extern "C" {

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  if (!hwnd) {
    // The handles are collected first and the lock released, since each nested call locks it
    // again.
    for (HWND h : TopLevelTargets()) InvalidateRect(h, nullptr, TRUE);
    return TRUE;
  }
  std::lock_guard<std::mutex> lock(UserLock());
  auto win = LookupWindowLockedOrFail(hwnd);
  if (!win) return FALSE;
  InvalidateLocked(*win, rect, erase != FALSE, false);
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  std::lock_guard<std::mutex> lock(UserLock());
  auto win = LookupWindowLockedOrFail(hwnd);
  if (!win) return FALSE;
  ValidateLocked(*win, rect, false);
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
  std::lock_guard<std::mutex> lock(UserLock());
  auto win = LookupWindowLockedOrFail(hwnd);
  if (!win) return FALSE;
  if (rect) *rect = win->update;
  return !Empty(win->update);
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN, UINT flags) {
  if (!hwnd) {
    for (HWND h : TopLevelTargets()) RedrawWindow(h, rect, nullptr, flags);
    return TRUE;
  }
  const bool children = (flags & RDW_ALLCHILDREN) != 0;
  {
    std::lock_guard<std::mutex> lock(UserLock());
    auto win = LookupWindowLockedOrFail(hwnd);
    if (!win) return FALSE;
    if (flags & RDW_INVALIDATE) InvalidateLocked(*win, rect, (flags & RDW_ERASE) != 0, children);
    // Internal paint requests a WM_PAINT without adding any area. If both internal flags are
    // given, the next test wins and clears the request.
    if ((flags & RDW_INTERNALPAINT) && IsVisibleLocked(*win))
      SetUpdate(*win, win->update, win->erase, true);
    if (flags & RDW_NOINTERNALPAINT) SetUpdate(*win, win->update, win->erase, false);
    if (flags & RDW_VALIDATE) ValidateLocked(*win, rect, children);
  }
  // This must stay outside the locked block, and it comes last so that it sees the result of all
  // the flags above.
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) PaintNow(hwnd, children);
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  PaintNow(hwnd, true);
  return TRUE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
  if (!paint) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  *paint = PAINTSTRUCT{};
  auto win = OwnWindowOrFail(hwnd);
  if (!win) return nullptr;
  RECT area;
  bool erase;
  {
    std::lock_guard<std::mutex> lock(UserLock());
    area = win->update;
    erase = win->erase;
    // The area is cleared before any drawing, so whatever is invalidated during the paint remains
    // for the next WM_PAINT.
    SetUpdate(*win, RECT{}, false, false);
  }
  HDC hdc = w32::gdi::CreatePaintDC(hwnd, area);
  paint->hdc = hdc;
  paint->rcPaint = area;
  // The background message is sent only if an erase was requested. fErase ends up true when the
  // handler returned 0, which leaves the erasing to the caller.
  paint->fErase = erase && !SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
  return hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
  if (!paint) return FALSE;
  // The context is deleted even if the window was destroyed while painting; the return value tells
  // whether it still exists.
  if (paint->hdc) DeleteDC(paint->hdc);
  return IsWindow(hwnd);
}

}  // extern "C"
