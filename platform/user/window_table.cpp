// The window table, the desktop window and window geometry.
#include "user/message_queue.h"
#include "user/user_lock.h"
#include "user/window.h"

#include "core/slot_table.h"

#include <w32/error.h>
#include <w32/sync.h>

#include <algorithm>

namespace w32 {
namespace user {

namespace {

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

// UserLock guards all of this. `topLevel` is in z-order, top first. The desktop has a slot in
// `windows` but is not in `topLevel`.
struct Table {
  SlotTable<Window, HWND> windows;
  std::vector<HWND> topLevel;
  std::shared_ptr<Window> desktop;
};

// The first call builds the table, and C++ runs that initializer once even if threads race. The
// desktop is inserted before the table is handed out, so no other window can take the first slot.
Table& TheTable() {
  static Table* table = [] {
    auto* t = new Table();  // lives to process exit
    auto desk = std::make_shared<Window>();
    desk->cls = std::make_shared<WindowClass>();
    desk->cls->name = L"#32769";
    desk->cls->builtIn = true;
    desk->proc = DefWindowProcW;
    desk->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    desk->rect = RECT{0, 0, kScreenWidth, kScreenHeight};
    desk->created = true;
    t->windows.Insert(desk);  // the first slot
    t->desktop = desk;
    return t;
  }();
  return *table;
}

}  // namespace

// The mutex is not recursive. Functions ending in Locked or LockedOrFail expect it to be held,
// while LookupWindow and LookupWindowOrFail take it themselves and deadlock if called under it.
std::mutex& UserLock() {
  static std::mutex* lock = new std::mutex();  // lives to process exit
  return *lock;
}

// Fills a table slot without taking the lock or linking the window into its parent's children or
// the top-level order. The caller gives up its pointer even if this fails and returns null.
HWND InsertWindow(std::shared_ptr<Window> win) {
  HWND h = TheTable().windows.Insert(std::move(win));
  if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return h;
}

void RemoveWindow(HWND hwnd) {
  Table& t = TheTable();
  std::shared_ptr<Window>* slot = t.windows.Find(hwnd);
  // An unknown handle and the desktop are ignored.
  if (!slot || *slot == t.desktop) return;
  // Moving the pointer out empties the slot, so a lookup of hwnd gives null from here on, while
  // `win` keeps the object alive for the cleanup below.
  std::shared_ptr<Window> win = std::move(*slot);
  if (win->parent) {
    if (auto parent = LookupWindowLocked(win->parent)) {
      auto& c = parent->children;
      c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
    }
  } else {
    t.topLevel.erase(std::remove(t.topLevel.begin(), t.topLevel.end(), hwnd), t.topLevel.end());
  }
  if (win->cls) --win->cls->windows;
  if (win->queue) {
    // The queue's paint count and timers are changed under SyncLock, taken while UserLock is held.
    // SetUpdate uses the same order; reversing it in one place could deadlock.
    std::lock_guard<std::mutex> lock(sync::SyncLock());
    if (win->NeedsPaint()) --win->queue->paintCount;
    auto& timers = win->queue->timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [&](const Timer& tm) { return tm.hwnd == hwnd; }),
                 timers.end());
  }
  // Cleared after NeedsPaint was asked above. Doing it earlier would leave this window in the
  // queue's paint count.
  win->update = RECT{};
  win->internalPaint = false;
}

std::shared_ptr<Window> LookupWindowLocked(HWND hwnd) {
  std::shared_ptr<Window>* slot = TheTable().windows.Find(hwnd);
  return slot ? *slot : nullptr;
}

std::shared_ptr<Window> LookupWindowLockedOrFail(HWND hwnd) {
  auto win = LookupWindowLocked(hwnd);
  if (!win) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return win;
}

// The desktop is left out. The shared pointers keep the windows alive after the caller releases
// the lock, even if they are removed from the table meanwhile.
std::vector<std::shared_ptr<Window>> AllWindowsLocked() {
  std::vector<std::shared_ptr<Window>> all;
  Table& t = TheTable();
  t.windows.ForEach([&](const std::shared_ptr<Window>& win) {
    if (win != t.desktop) all.push_back(win);
  });
  return all;
}

// Returns the list itself, not a copy, so the reference may be used only while UserLock is held.
std::vector<HWND>& TopLevelOrderLocked() { return TheTable().topLevel; }

std::shared_ptr<Window> DesktopWindowLocked() { return TheTable().desktop; }

std::shared_ptr<Window> LookupWindow(HWND hwnd) {
  std::lock_guard<std::mutex> lock(UserLock());
  return LookupWindowLocked(hwnd);
}

std::shared_ptr<Window> LookupWindowOrFail(HWND hwnd) {
  auto win = LookupWindow(hwnd);
  if (!win) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return win;
}

// The two edge styles add up, but of the frame styles just the first match counts, widest first.
RECT NonClientInsets(DWORD style, DWORD exStyle) {
  int edge = 0;
  if (exStyle & WS_EX_CLIENTEDGE) edge += 2;
  if (exStyle & WS_EX_STATICEDGE) edge += 1;
  if (style & WS_THICKFRAME)
    edge += 4;
  else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    edge += 3;
  else if (style & WS_BORDER)
    edge += 1;
  RECT r{edge, edge, edge, edge};
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so the whole mask is compared; one bit alone
  // is a plain frame. A caption with a thick frame and vertical scroll bar gives left 4, top 27,
  // right 21, bottom 4.
  if ((style & WS_CAPTION) == WS_CAPTION) r.top += (exStyle & WS_EX_TOOLWINDOW) ? 18 : 23;
  if (style & WS_VSCROLL) r.right += 17;
  if (style & WS_HSCROLL) r.bottom += 17;
  return r;
}

RECT ClientRectOf(const Window& win) {
  RECT in = NonClientInsets(win.style, win.exStyle);
  LONG w = (win.rect.right - win.rect.left) - in.left - in.right;
  LONG h = (win.rect.bottom - win.rect.top) - in.top - in.bottom;
  // A window smaller than its frame has an empty client area, not a negative one. With a caption
  // and insets of 26 and 3, a height of 20 gives -9, which becomes 0.
  return RECT{0, 0, std::max<LONG>(w, 0), std::max<LONG>(h, 0)};
}

POINT ClientOriginInParent(const Window& win) {
  RECT in = NonClientInsets(win.style, win.exStyle);
  return POINT{win.rect.left + in.left, win.rect.top + in.top};
}

// Calls ClientOriginOnScreen for the parent, which calls back here, up to a window without a
// parent. SetParent refuses loops, which keeps this recursion finite.
POINT WindowOriginOnScreen(const Window& win) {
  POINT p{win.rect.left, win.rect.top};
  if (win.parent) {
    if (auto parent = LookupWindowLocked(win.parent)) {
      POINT o = ClientOriginOnScreen(*parent);
      p.x += o.x;
      p.y += o.y;
    }
  }
  return p;
}

POINT ClientOriginOnScreen(const Window& win) {
  POINT p = WindowOriginOnScreen(win);
  RECT in = NonClientInsets(win.style, win.exStyle);
  return POINT{p.x + in.left, p.y + in.top};
}

bool IsVisibleLocked(const Window& win) {
  const Window* w = &win;
  // The limit ends the walk if the parent chain is too deep. That case, like a missing parent,
  // counts as not visible.
  for (int depth = 0; depth < 256; ++depth) {
    if (!(w->style & WS_VISIBLE)) return false;
    if (!w->parent) return true;
    auto parent = LookupWindowLocked(w->parent);
    if (!parent) return false;
    w = parent.get();
  }
  return false;
}

// Looks at ancestors at any depth, but a window is not its own child: equal handles give false.
bool IsChildLocked(HWND parent, HWND hwnd) {
  auto w = LookupWindowLocked(hwnd);
  for (int depth = 0; w && w->parent && depth < 256; ++depth) {
    if (w->parent == parent) return true;
    w = LookupWindowLocked(w->parent);
  }
  return false;
}

HWND RootOfLocked(HWND hwnd) {
  auto w = LookupWindowLocked(hwnd);
  for (int depth = 0; w && w->parent && depth < 256; ++depth) {
    auto p = LookupWindowLocked(w->parent);
    // If a parent has gone from the table, the last window found is taken as the root. An unknown
    // hwnd gives null.
    if (!p) break;
    w = p;
  }
  return w ? w->handle : nullptr;
}

// Keeps the queue's paintCount equal to the number of its windows that need painting, so update
// state should be changed through here. The caller holds UserLock.
void SetUpdate(Window& win, const RECT& update, bool erase, bool internalPaint) {
  bool before = win.NeedsPaint();
  win.update = update;
  win.erase = erase;
  win.internalPaint = internalPaint;
  // An empty rectangle is stored as all zeros and drops the erase request, but internalPaint is
  // kept.
  if (update.right <= update.left || update.bottom <= update.top) {
    win.update = RECT{};
    win.erase = false;
  }
  bool after = win.NeedsPaint();
  // The count moves only when the need for painting starts or ends. Two invalidations in a row
  // raise it by one, and one validation takes it back.
  if (before == after || !win.queue) return;
  std::lock_guard<std::mutex> lock(sync::SyncLock());
  if (after) {
    ++win.queue->paintCount;
    win.queue->Notice(QS_PAINT);
  } else {
    --win.queue->paintCount;
  }
}

}  // namespace user
}  // namespace w32
