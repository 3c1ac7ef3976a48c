// CreateWindowExA/W and DestroyWindow.
//
// Creation sends, in order: WM_NCCREATE (FALSE fails the creation),
// WM_CREATE (-1 destroys the window and fails), WM_SIZE, WM_MOVE, then
// WM_PARENTNOTIFY to the parent of a child, and shows the window when
// WS_VISIBLE was asked for. Destruction sends WM_DESTROY to the window and
// then to its children, and WM_NCDESTROY to the children before the window
// itself; owned windows go first.
#include "user/ansi_text.h"
#include "user/messaging.h"
#include "user/presenter_notice.h"
#include "user/user_lock.h"
#include "user/window.h"

#include <w32/error.h>
#include <w32/sync.h>

#include <algorithm>

namespace w32 {
namespace user {

namespace {

// Where top-level windows with CW_USEDEFAULT positions go: down a cascade.
POINT NextCascadePosition() {
  // Ten positions repeat: step 0 gives (26, 26), step 9 gives (260, 260), and step 10 is back at
  // (26, 26).
  static int step = 0;  // under UserLock()
  int k = step++ % 10;
  return POINT{26 + 26 * k, 26 + 26 * k};
}

// Common form of the A and W calls, so that Create handles both. The name is held as a wide copy,
// but ansiName, ansiClass and wideClass point into the caller's memory and are good only while the
// call lasts.
struct CreateArgs {
  DWORD exStyle;
  ClassKey classKey;
  std::wstring name;
  bool hasName;
  DWORD style;
  int x, y, width, height;
  HWND parent;
  HMENU menu;
  HINSTANCE instance;
  LPVOID param;
  bool ansi;
  LPCSTR ansiName;       // the caller's own text, for CREATESTRUCTA
  LPCSTR ansiClass;
  LPCWSTR wideClass;
};

// Packs the event into the low word and the child's id into the high word, so the parent sees just
// the low 16 bits of the id. Nothing is sent for a window that is gone, is not a child, or has
// WS_EX_NOPARENTNOTIFY.
void SendNotifyParent(HWND hwnd, UINT event) {
  std::shared_ptr<Window> win = LookupWindow(hwnd);
  if (!win || !(win->style & WS_CHILD) || (win->exStyle & WS_EX_NOPARENTNOTIFY) || !win->parent)
    return;
  SendMessageW(win->parent, WM_PARENTNOTIFY, MAKEWPARAM(event, static_cast<WORD>(win->id)),
               reinterpret_cast<LPARAM>(hwnd));
}

// Measures under the lock and sends after releasing it. UserLock() is a plain std::mutex, so a
// window procedure run while it is held would deadlock on its first call that takes the lock.
void SendSizeAndMove(HWND hwnd) {
  RECT client;
  POINT origin;
  {
    std::lock_guard<std::mutex> lock(UserLock());
    auto win = LookupWindowLocked(hwnd);
    if (!win) return;
    client = ClientRectOf(*win);
    origin = ClientOriginInParent(*win);
  }
  SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
  SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
}

HWND Create(const CreateArgs& a) {
  UserThread& me = UserThread::Current();
  // This reference keeps the Window object alive to the end of the function, even if a handler
  // destroys the window during one of the sends below.
  std::shared_ptr<Window> win = std::make_shared<Window>();
  bool wantVisible = (a.style & WS_VISIBLE) != 0;
  HWND hwnd;
  {
    std::lock_guard<std::mutex> lock(UserLock());
    auto cls = FindWindowClass(a.classKey, a.instance);
    if (!cls) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    // The window starts hidden; WS_VISIBLE takes effect at the end through ShowWindow, once the
    // creation messages have been answered.
    DWORD style = a.style & ~WS_VISIBLE;
    HWND parent = nullptr, owner = nullptr;
    bool messageOnly = a.parent == HWND_MESSAGE;
    if (style & WS_CHILD) {
      if (!a.parent || messageOnly) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
      }
      auto p = LookupWindowLockedOrFail(a.parent);
      if (!p) return nullptr;
      // A child of the desktop is made a top-level window: no parent is stored and WS_CHILD is
      // dropped, so the rules for top-level windows apply from here on.
      parent = p == DesktopWindowLocked() ? nullptr : a.parent;
      if (!parent) style &= ~WS_CHILD;
    } else if (a.parent && !messageOnly) {
      if (!LookupWindowLocked(a.parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
      // Ownership goes to the root window, so passing a nested control as the parent makes its
      // top-level window the owner. The desktop counts as no owner.
      owner = RootOfLocked(a.parent);
      if (owner == DesktopWindowLocked()->handle) owner = nullptr;
    }
    // Neither bit set means an overlapped window, since WS_OVERLAPPED is zero; such a window gets
    // a caption even if none was asked for.
    if (!(style & (WS_CHILD | WS_POPUP))) style |= WS_CAPTION | WS_CLIPSIBLINGS;

    int x = a.x, y = a.y, w = a.width, h = a.height;
    if (style & WS_CHILD) {
      // CW_USEDEFAULT in x or in width settles the pair, so the y or height passed with it is
      // ignored. Children have no cascade and get zeros.
      if (x == CW_USEDEFAULT) x = y = 0;
      if (w == CW_USEDEFAULT) w = h = 0;
    } else {
      if (x == CW_USEDEFAULT) {
        POINT p = NextCascadePosition();
        x = p.x;
        y = p.y;
      }
      if (w == CW_USEDEFAULT) {
        w = 1440;
        h = 780;
      }
    }
    // Negative sizes become zero, so that right and bottom never lie before left and top in the
    // stored rectangle.
    w = std::max(w, 0);
    h = std::max(h, 0);

    win->cls = cls;
    win->tid = me.tid();
    win->queue = me.queue();
    win->proc = cls->proc;
    win->unicode = cls->unicode;
    win->style = style;
    win->exStyle = a.exStyle;
    win->parent = parent;
    win->owner = owner;
    win->messageOnly = messageOnly;
    // The menu argument doubles as the control id of a child; other windows get id 0.
    win->id = (style & WS_CHILD) ? reinterpret_cast<LONG_PTR>(a.menu) : 0;
    win->instance = a.instance;
    win->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
    win->rect = RECT{x, y, x + w, y + h};
    hwnd = InsertWindow(win);
    if (!hwnd) return nullptr;
    // Counted after the insert has succeeded, so a failed insert leaves the class's count as it
    // was.
    ++cls->windows;
    if (parent) {
      // Children join at the bottom of the z-order, so they enumerate in
      // creation order (the tab order of a dialog).
      LookupWindowLocked(parent)->children.push_back(hwnd);
    } else {
      auto& top = TopLevelOrderLocked();
      top.insert(top.begin(), hwnd);
    }
  }

  // The creation structure in the text kind of the window's procedure.
  LRESULT ok;
  // Both structures carry the arguments as the caller passed them, not the values worked out
  // above: a handler can see CW_USEDEFAULT in x, and WS_VISIBLE in the style although the window
  // is still hidden. Their fields run height, width, y, x.
  CREATESTRUCTW csw{a.param, a.instance, a.menu, a.parent, a.height, a.width, a.y, a.x,
                    static_cast<LONG>(a.style), nullptr, a.wideClass, a.exStyle};
  CREATESTRUCTA csa{a.param, a.instance, a.menu, a.parent, a.height, a.width, a.y, a.x,
                    static_cast<LONG>(a.style), nullptr, a.ansiClass, a.exStyle};
  // These strings back the pointers put into the structures, so they must outlive both WM_NCCREATE
  // and WM_CREATE.
  std::string ansiName;
  std::wstring wideClassText;
  std::string ansiClassText;
  // The choice follows the window procedure, not the entry point: CreateWindowExA on a Unicode
  // class still delivers a CREATESTRUCTW.
  if (win->unicode) {
    csw.lpszName = a.hasName ? a.name.c_str() : nullptr;
    if (!csw.lpszClass) {
      wideClassText = a.classKey.name;
      csw.lpszClass = a.classKey.atom
                          ? reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(a.classKey.atom))
                          : wideClassText.c_str();
    }
  } else {
    // The caller's own ANSI text is preferred to converting the wide copy back, which could lose
    // characters.
    if (a.ansiName) {
      csa.lpszName = a.ansiName;
    } else if (a.hasName) {
      ansiName = WideToAnsi(a.name);
      csa.lpszName = ansiName.c_str();
    }
    if (!csa.lpszClass) {
      ansiClassText = WideToAnsi(a.classKey.name);
      csa.lpszClass = a.classKey.atom
                          ? reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(a.classKey.atom))
                          : ansiClassText.c_str();
    }
  }
  LPARAM cs = win->unicode ? reinterpret_cast<LPARAM>(&csw) : reinterpret_cast<LPARAM>(&csa);
  ok = CallWindowProcedure(hwnd, WM_NCCREATE, 0, cs, !win->unicode);
  // A refusal here is answered with WM_NCDESTROY alone; WM_DESTROY is not sent, as WM_CREATE never
  // was.
  if (!ok) {
    CallWindowProcedure(hwnd, WM_NCDESTROY, 0, 0, false);
    std::lock_guard<std::mutex> lock(UserLock());
    RemoveWindow(hwnd);
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(UserLock());
    win->created = true;
  }
  // From this point a failure takes the full DestroyWindow path, so the procedure gets both
  // WM_DESTROY and WM_NCDESTROY.
  if (CallWindowProcedure(hwnd, WM_CREATE, 0, cs, !win->unicode) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  // A handler may destroy its own window and still return success, so the handle is tested again
  // here and after later sends; the caller then gets null instead of a dead handle.
  if (!IsWindow(hwnd)) return nullptr;
  SendSizeAndMove(hwnd);
  SendNotifyParent(hwnd, WM_CREATE);
  if (wantVisible && IsWindow(hwnd))
    ShowWindow(hwnd, (a.style & WS_CHILD) ? SW_SHOWNA : SW_SHOW);
  if (!IsWindow(hwnd)) return nullptr;
  NoticeWindowChange(hwnd);
  return hwnd;
}

// Sends WM_DESTROY to `hwnd`, then to its children, depth first.
void SendDestroyTree(HWND hwnd) {
  SendMessageW(hwnd, WM_DESTROY, 0, 0);
  std::vector<HWND> children;
  {
    std::lock_guard<std::mutex> lock(UserLock());
    auto win = LookupWindowLocked(hwnd);
    if (!win) return;
    // The list is copied after WM_DESTROY has been handled, so children the handler removed are
    // not in it, and later handlers can change the real list during the walk.
    children = win->children;
  }
  DWORD me = GetCurrentThreadId();
  for (HWND c : children) {
    auto child = LookupWindow(c);
    if (!child) continue;
    if (child->tid == me) {
      {
        std::lock_guard<std::mutex> lock(UserLock());
        // Marked before the recursion: if the child's handler calls DestroyWindow on itself, that
        // call returns TRUE at once and no second WM_DESTROY is sent.
        child->destroying = true;
      }
      SendDestroyTree(c);
    } else {
      // A child of another thread is destroyed by its own thread.
      RunOnWindowThread(c, [c] { return static_cast<LRESULT>(DestroyWindow(c)); });
    }
  }
}

// Sends WM_NCDESTROY to the children, then to `hwnd`, and frees them.
void FreeTree(HWND hwnd) {
  std::vector<HWND> children;
  {
    std::lock_guard<std::mutex> lock(UserLock());
    auto win = LookupWindowLocked(hwnd);
    if (!win) return;
    children = win->children;
  }
  // Children already destroyed, for example by their own threads, are no longer found and their
  // call returns early.
  for (HWND c : children) FreeTree(c);
  CallWindowProcedure(hwnd, WM_NCDESTROY, 0, 0, false);
  std::lock_guard<std::mutex> lock(UserLock());
  // Looked up again because WM_NCDESTROY ran without the lock and the window may be gone.
  auto win = LookupWindowLocked(hwnd);
  if (!win) return;
  if (win->queue) {
    // The queue must not go on naming a freed handle as its focus, capture or active window.
    MessageQueue& q = *win->queue;
    if (q.focus == hwnd) q.focus = nullptr;
    if (q.capture == hwnd) q.capture = nullptr;
    if (q.active == hwnd) q.active = nullptr;
  }
  RemoveWindow(hwnd);
}

}  // namespace

}  // namespace user
}  // namespace w32

using namespace w32::user;

extern "C" {

// A null window name is stored as empty text with hasName false, so the creation structure can
// still pass null rather than an empty string.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
  if (!className) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  CreateArgs a{exStyle, ClassKeyOf(className), windowName ? windowName : L"",
               windowName != nullptr, style, x, y, width, height, parent, menu, instance,
               param, false, nullptr, nullptr, className};
  return Create(a);
}

// Keeps the original ANSI pointers beside the wide copies, for a window procedure that takes ANSI
// text.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
  if (!className) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  CreateArgs a{exStyle, ClassKeyOfAnsi(className), AnsiToWide(windowName),
               windowName != nullptr, style, x, y, width, height, parent, menu, instance,
               param, true, windowName, className, nullptr};
  return Create(a);
}

// Works in two passes over the tree: SendDestroyTree tells the windows while their handles still
// resolve, then FreeTree removes them from the leaves up. Must be called on the window's own
// thread.
BOOL DestroyWindow(HWND hwnd) {
  std::vector<HWND> owned;
  HWND root = nullptr;
  {
    std::lock_guard<std::mutex> lock(UserLock());
    auto win = LookupWindowLocked(hwnd);
    if (!win || win == DesktopWindowLocked()) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (win->tid != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // A repeated call, such as one from a WM_DESTROY handler, reports success and leaves the work
    // to the call in progress.
    if (win->destroying) return TRUE;
    win->destroying = true;
    // Found now because the parent links are gone after FreeTree, and the closing notice needs to
    // know which top-level window changed.
    root = RootOfLocked(hwnd);
    // Handles are gathered under the lock and looked up again before use, since destroying one
    // owned window may take others with it.
    for (auto& w : AllWindowsLocked())
      if (w->owner == hwnd && !w->destroying) owned.push_back(w->handle);
  }
  SendNotifyParent(hwnd, WM_DESTROY);
  for (HWND o : owned) {
    auto w = LookupWindow(o);
    if (!w) continue;
    if (w->tid == GetCurrentThreadId())
      DestroyWindow(o);
    else
      RunOnWindowThread(o, [o] { return static_cast<LRESULT>(DestroyWindow(o)); });
  }
  {
    std::lock_guard<std::mutex> lock(UserLock());
    auto win = LookupWindowLocked(hwnd);
    if (win) {
      // Hidden before WM_DESTROY goes out, so its handlers already find the window without
      // WS_VISIBLE.
      win->style &= ~WS_VISIBLE;
      SetUpdate(*win, RECT{}, false, false);
    }
  }
  SendDestroyTree(hwnd);
  FreeTree(hwnd);
  // What the top-level window shows changed, or it went.
  if (root && root != hwnd) NoticeWindowChange(root);
  else NoticeTopLevels();
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return LookupWindow(hwnd) != nullptr; }

BOOL IsWindowUnicode(HWND hwnd) {
  auto win = LookupWindow(hwnd);
  return win && win->unicode;
}

}  // extern "C"
