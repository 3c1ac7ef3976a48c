// The window tree: GetParent, SetParent, GetAncestor, GetWindow,
// GetTopWindow, IsChild, GetDesktopWindow, GetDlgItem, GetDlgCtrlID,
// EnumChildWindows, EnumWindows, EnumThreadWindows, FindWindow(Ex),
// GetWindowThreadProcessId, WindowFromPoint, ChildWindowFromPoint.
#include "user/ansi_text.h"
#include "user/user_lock.h"
#include "user/window.h"

#include <w32/error.h>
#include <w32/sync.h>

#include <algorithm>

namespace w32 {
namespace user {

namespace {

// Siblings of `win` in z-order, top first; top-level windows for a window
// without a parent.
const std::vector<HWND>* SiblingsLocked(const Window& win) {
  // The result points into live lists, so it is good only while UserLock is held. It is null if
  // the parent is no longer in the table.
  if (win.parent) {
    auto p = LookupWindowLocked(win.parent);
    return p ? &p->children : nullptr;
  }
  return &TopLevelOrderLocked();
}

// Lists a window before its own descendants, siblings from the top down. If A holds A1 and A2, and
// A1 holds X, the order below A is A1, X, A2.
void CollectDescendants(HWND hwnd, std::vector<HWND>* out) {
  auto win = LookupWindowLocked(hwnd);
  if (!win) return;
  for (HWND c : win->children) {
    out->push_back(c);
    CollectDescendants(c, out);
  }
}

bool Contains(const RECT& r, POINT p) {
  // The right and bottom edges are outside, so a rectangle from 0 to 10 holds 9 but not 10, and
  // two windows side by side never both claim a point.
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The deepest visible window under screen point `p` within `hwnd`.
HWND DeepestAt(HWND hwnd, POINT p) {
  auto win = LookupWindowLocked(hwnd);
  if (!win) return nullptr;
  // Children are stored top first, so the first hit is the one in front. A hidden child is skipped
  // with all that it contains.
  for (HWND c : win->children) {
    auto child = LookupWindowLocked(c);
    if (!child || !(child->style & WS_VISIBLE)) continue;
    POINT o = WindowOriginOnScreen(*child);
    RECT r{o.x, o.y, o.x + child->rect.right - child->rect.left,
           o.y + child->rect.bottom - child->rect.top};
    // The search commits to this child and does not return to the siblings behind it.
    if (Contains(r, p)) return DeepestAt(c, p);
  }
  return hwnd;
}

}  // namespace

}  // namespace user
}  // namespace w32

using namespace w32::user;

extern "C" {

// The WS_CHILD bit decides, not the parent field. SetParent clears that bit when it makes a window
// top-level, so the answer then changes to the owner.
HWND GetParent(HWND hwnd) {
  std::lock_guard<std::mutex> lock(UserLock());
  auto win = LookupWindowLockedOrFail(hwnd);
  if (!win) return nullptr;
  // As on Windows: the parent of a child, the owner of a top-level window.
  return (win->style & WS_CHILD) ? win->parent : win->owner;
}

// The whole move happens under one lock, so no other holder of UserLock sees the window in two
// lists or in none. The checks come first, and a refused call changes nothing.
HWND SetParent(HWND child, HWND newParent) {
  std::lock_guard<std::mutex> lock(UserLock());
  auto win = LookupWindowLocked(child);
  if (!win || win == DesktopWindowLocked()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  std::shared_ptr<Window> parent;
  // Null and the desktop both mean top-level; `parent` then stays null and selects the second
  // branch below.
  if (newParent && newParent != DesktopWindowLocked()->handle) {
    parent = LookupWindowLocked(newParent);
    if (!parent) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    // A window placed under itself or its own descendant would make a loop, and CollectDescendants
    // and WindowOriginOnScreen would recurse without end.
    if (newParent == child || IsChildLocked(child, newParent)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  // A top-level window reports the desktop as its old parent, which leaves null to mean failure.
  HWND old = win->parent ? win->parent : DesktopWindowLocked()->handle;
  if (win->parent) {
    auto p = LookupWindowLocked(win->parent);
    if (p) p->children.erase(std::remove(p->children.begin(), p->children.end(), child),
                             p->children.end());
  } else {
    auto& top = TopLevelOrderLocked();
    top.erase(std::remove(top.begin(), top.end(), child), top.end());
  }
  if (parent) {
    win->parent = newParent;
    // The window becomes the topmost of its new siblings.
    parent->children.insert(parent->children.begin(), child);
  } else {
    win->parent = nullptr;
    win->style &= ~WS_CHILD;
    auto& top = TopLevelOrderLocked();
    top.insert(top.begin(), child);
  }
  return old;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  std::lock_guard<std::mutex> lock(UserLock());
  auto win = LookupWindowLockedOrFail(hwnd);
  if (!win) return nullptr;
  if (win == DesktopWindowLocked()) return nullptr;
  switch (flags) {
    // Unlike GetParent, this gives the desktop for a top-level window and never the owner.
    case GA_PARENT: return win->parent ? win->parent : DesktopWindowLocked()->handle;
    case GA_ROOT: return RootOfLocked(hwnd);
    case GA_ROOTOWNER: {
      HWND h = RootOfLocked(hwnd);
      // Climbs to the root, steps to its owner and climbs again. A button in a dialog owned by a
      // main window goes button, dialog, main window. The limit stops a circle of owners.
      for (int depth = 0; depth < 256; ++depth) {
        auto w = LookupWindowLocked(h);
        if (!w || !w->owner) break;
        h = RootOfLocked(w->owner);
      }
      return h;
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

HWND GetWindow(HWND hwnd, UINT relation) {
  std::lock_guard<std::mutex> lock(UserLock());
  auto win = LookupWindowLockedOrFail(hwnd);
  if (!win) return nullptr;
  if (relation == GW_CHILD) {
    // Top-level windows are kept in their own list and not in the desktop's `children`, so the
    // desktop needs this case.
    if (win == DesktopWindowLocked())
      return TopLevelOrderLocked().empty() ? nullptr : TopLevelOrderLocked().front();
    return win->children.empty() ? nullptr : win->children.front();
  }
  if (relation == GW_OWNER) return win->owner;
  const std::vector<HWND>* sib = SiblingsLocked(*win);
  if (!sib || sib->empty()) return nullptr;
  // The handle may be absent from the list, so the two relative cases test for end() before
  // stepping.
  auto it = std::find(sib->begin(), sib->end(), hwnd);
  switch (relation) {
    case GW_HWNDFIRST: return sib->front();
    case GW_HWNDLAST: return sib->back();
    // Next means one place lower in the z-order, previous one place higher.
    case GW_HWNDNEXT: return (it == sib->end() || it + 1 == sib->end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return (it == sib->end() || it == sib->begin()) ? nullptr : *(it - 1);
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

// GetDesktopWindow has released UserLock before GetWindow takes it, so the two calls do not nest
// the lock.
HWND GetTopWindow(HWND hwnd) { return GetWindow(hwnd ? hwnd : GetDesktopWindow(), GW_CHILD); }

BOOL IsChild(HWND parent, HWND hwnd) {
  std::lock_guard<std::mutex> lock(UserLock());
  return IsChildLocked(parent, hwnd);
}

HWND GetDesktopWindow() {
  std::lock_guard<std::mutex> lock(UserLock());
  return DesktopWindowLocked()->handle;
}

HWND GetDlgItem(HWND dialog, int id) {
  std::lock_guard<std::mutex> lock(UserLock());
  auto win = LookupWindowLockedOrFail(dialog);
  if (!win) return nullptr;
  // Searches direct children and not deeper levels. If two share an id, the one higher in the
  // z-order is returned.
  for (HWND c : win->children) {
    auto child = LookupWindowLocked(c);
    if (child && static_cast<int>(child->id) == id) return c;
  }
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  std::lock_guard<std::mutex> lock(UserLock());
  auto win = LookupWindowLockedOrFail(hwnd);
  if (!win) return 0;
  // A window without WS_CHILD reports 0, as does an unknown handle, which also sets the last
  // error.
  return (win->style & WS_CHILD) ? static_cast<int>(win->id) : 0;
}

// Copies the handles under the lock and calls `proc` after releasing it, so the callback may
// create, destroy or reorder windows. Windows added meanwhile are not visited.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param) {
  if (!proc) return FALSE;
  std::vector<HWND> all;
  {
    std::lock_guard<std::mutex> lock(UserLock());
    if (!parent) {
      for (HWND h : TopLevelOrderLocked()) {
        all.push_back(h);
        CollectDescendants(h, &all);
      }
    } else {
      // An unknown parent adds nothing, so the result is still TRUE without a callback.
      CollectDescendants(parent, &all);
    }
  }
  // An earlier callback may have destroyed a window in the list, so handles are tested just before
  // use. A callback that returns FALSE ends the loop, but the result stays TRUE, unlike in
  // EnumWindows.
  for (HWND h : all)
    if (IsWindow(h) && !proc(h, param)) break;
  return TRUE;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM param) {
  if (!proc) return FALSE;
  std::vector<HWND> top;
  {
    std::lock_guard<std::mutex> lock(UserLock());
    // Copied for the same reason as in EnumChildWindows: the callback must run without the lock.
    // Descendants are not included.
    top = TopLevelOrderLocked();
  }
  for (HWND h : top)
    if (IsWindow(h) && !proc(h, param)) return FALSE;
  return TRUE;
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM param) {
  if (!proc) return FALSE;
  std::vector<HWND> top;
  {
    std::lock_guard<std::mutex> lock(UserLock());
    for (HWND h : TopLevelOrderLocked()) {
      auto w = LookupWindowLocked(h);
      // The thread is compared while the list is built, so the callbacks receive windows of that
      // thread alone.
      if (w && w->tid == threadId) top.push_back(h);
    }
  }
  for (HWND h : top)
    if (IsWindow(h) && !proc(h, param)) return FALSE;
  return TRUE;
}

HWND FindWindowExW(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName) {
  std::lock_guard<std::mutex> lock(UserLock());
  std::vector<HWND> candidates;
  if (!parent || parent == DesktopWindowLocked()->handle) {
    candidates = TopLevelOrderLocked();
  } else {
    auto p = LookupWindowLockedOrFail(parent);
    if (!p) return nullptr;
    candidates = p->children;
  }
  auto start = candidates.begin();
  // The search resumes behind this window, so passing in the last result steps through the
  // matches. A window that is not among the candidates ends the search with null.
  if (childAfter) {
    start = std::find(candidates.begin(), candidates.end(), childAfter);
    if (start == candidates.end()) return nullptr;
    ++start;
  }
  // The key is built once, before the loop, and stays unused when className is null, which accepts
  // any class.
  ClassKey key;
  if (className) key = ClassKeyOf(className);
  for (auto it = start; it != candidates.end(); ++it) {
    auto w = LookupWindowLocked(*it);
    if (!w || w->messageOnly) continue;
    if (className) {
      if (!ClassMatches(*w->cls, key)) continue;
    }
    // The text must match in full and in case. A null windowName accepts any text.
    if (windowName && w->text != windowName) continue;
    return *it;
  }
  return nullptr;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  return FindWindowExW(nullptr, nullptr, className, windowName);
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
  // These strings own the converted text that `c` and `n` point to, so they must live until
  // FindWindowExW returns.
  std::wstring cls, name;
  LPCWSTR c = nullptr, n = nullptr;
  if (className) {
    // A class atom is a small number in pointer form. It is passed on as it is, since reading it
    // as text would access an invalid address.
    if (IS_INTRESOURCE(className)) {
      c = reinterpret_cast<LPCWSTR>(className);
    } else {
      cls = AnsiToWide(className);
      c = cls.c_str();
    }
  }
  if (windowName) {
    name = AnsiToWide(windowName);
    n = name.c_str();
  }
  return FindWindowExW(nullptr, nullptr, c, n);
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  auto win = LookupWindowOrFail(hwnd);
  if (!win) return 0;
  // The table holds this process's own windows, so the current process is the answer. On a bad
  // handle `processId` is left unwritten.
  if (processId) *processId = GetCurrentProcessId();
  return win->tid;
}

HWND WindowFromPoint(POINT point) {
  std::lock_guard<std::mutex> lock(UserLock());
  for (HWND h : TopLevelOrderLocked()) {
    auto w = LookupWindowLocked(h);
    if (!w || !(w->style & WS_VISIBLE) || w->messageOnly) continue;
    // A top-level rect is already in screen coordinates, so it is compared with the point
    // directly. The frontmost hit wins, and DeepestAt then descends into it.
    if (Contains(w->rect, point)) return DeepestAt(h, point);
  }
  return DesktopWindowLocked()->handle;
}

// The point is in the parent's client coordinates, the same system as the children's rects, so
// nothing is converted.
HWND ChildWindowFromPoint(HWND parent, POINT point) {
  std::lock_guard<std::mutex> lock(UserLock());
  auto win = LookupWindowLocked(parent);
  if (!win) return nullptr;
  RECT client = ClientRectOf(*win);
  if (!Contains(client, point)) return nullptr;
  for (HWND c : win->children) {
    auto child = LookupWindowLocked(c);
    // Unlike WindowFromPoint, this also finds hidden children and goes one level down.
    if (child && Contains(child->rect, point)) return c;
  }
  // A point in the client area but on no child gives the parent itself; a point outside that area
  // gave null above.
  return parent;
}

}  // extern "C"
