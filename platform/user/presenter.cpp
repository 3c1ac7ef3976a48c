// The presenter of the window system: attaching one, the notices it gets,
// the top-level windows it lists and the input it hands back.
#include "user/input_delivery.h"
#include "user/messaging.h"
#include "user/presenter_notice.h"
#include "user/user_lock.h"
#include "user/window.h"

#include <w32/error.h>
#include <w32/sync.h>

#include <atomic>
#include <condition_variable>
#include <cwctype>
#include <mutex>

namespace w32 {
namespace user {

namespace {

// The attached presenter and how many notices are being delivered to it.
struct Attachment {
  // Guards `presenter` and `delivering`. `active` mirrors whether `presenter` is set, so that
  // callers can test for one without taking the lock.
  std::mutex lock;
  std::condition_variable idle;
  present::Presenter* presenter = nullptr;
  int delivering = 0;
  std::atomic<bool> active{false};
};

Attachment& TheAttachment() {
  static Attachment* a = new Attachment();  // lives to process exit
  return *a;
}

// Calls `use` with the attached presenter, if any; detaching waits for it.
template <class Use>
bool WithPresenter(Use use) {
  Attachment& a = TheAttachment();
  // Cheap way out when nothing is attached. The pointer is read again under the lock, because a
  // detach may come between the two.
  if (!a.active.load(std::memory_order_acquire)) return false;
  present::Presenter* p;
  {
    std::lock_guard<std::mutex> lock(a.lock);
    p = a.presenter;
    if (!p) return false;
    // Counted under the same lock that read the pointer, so DetachPresenter either sees this
    // delivery and waits for it, or has already cleared the pointer.
    ++a.delivering;
  }
  // Runs with no lock held, so the presenter may call back, for instance into TopLevelWindows. It
  // must not detach itself from here: the wait in DetachPresenter would include this very
  // delivery.
  bool result = use(*p);
  {
    std::lock_guard<std::mutex> lock(a.lock);
    if (--a.delivering == 0) a.idle.notify_all();
  }
  return result;
}

// The window's outer rectangle in its top-level window's coordinates.
RECT FrameInRoot(const Window& win, const Window& root) {
  // Both origins are screen positions, so their difference is the offset within the root. A 40x20
  // window at (130,150) under a root at (100,100) gives {30,50,70,70}.
  POINT o = WindowOriginOnScreen(win), r = WindowOriginOnScreen(root);
  return RECT{o.x - r.x, o.y - r.y, o.x - r.x + (win.rect.right - win.rect.left),
              o.y - r.y + (win.rect.bottom - win.rect.top)};
}

}  // namespace

bool PresenterActive() { return TheAttachment().active.load(std::memory_order_acquire); }

void NoticeTopLevels() {
  WithPresenter([](present::Presenter& p) {
    p.TopLevelsChanged();
    return true;
  });
}

void NoticeWindowChange(HWND hwnd) {
  // Skips taking UserLock and the lookups when nobody would get the notice.
  if (!PresenterActive()) return;
  HWND root = nullptr;
  RECT whole{};
  {
    std::lock_guard<std::mutex> lock(UserLock());
    root = RootOfLocked(hwnd);
    auto r = LookupWindowLocked(root);
    // For the desktop or a window already gone `root` becomes null: no damage is reported, but the
    // presenter is still told to read the list again.
    if (r && r != DesktopWindowLocked())
      whole = RECT{0, 0, r->rect.right - r->rect.left, r->rect.bottom - r->rect.top};
    else
      root = nullptr;
  }
  // UserLock is released by now, so the presenter can list the windows from inside the notice.
  WithPresenter([&](present::Presenter& p) {
    p.TopLevelsChanged();
    if (root) p.Damaged(root, whole);
    return true;
  });
}

void NoticeClientDamage(HWND hwnd, const RECT& clientArea) {
  if (!PresenterActive()) return;
  HWND root = nullptr;
  RECT area{};
  {
    std::lock_guard<std::mutex> lock(UserLock());
    auto win = LookupWindowLocked(hwnd);
    if (!win || win == DesktopWindowLocked()) return;
    root = RootOfLocked(hwnd);
    auto r = LookupWindowLocked(root);
    if (!r) return;
    RECT frame = FrameInRoot(*win, *r);
    RECT in = NonClientInsets(win->style, win->exStyle);
    // Client coordinates are moved by the frame's offset in the root plus the left and top insets.
    // With a frame at 30, an inset of 3 and a client left of 5, the damage starts at 38.
    area = RECT{frame.left + in.left + clientArea.left, frame.top + in.top + clientArea.top,
                frame.left + in.left + clientArea.right, frame.top + in.top + clientArea.bottom};
  }
  if (area.right <= area.left || area.bottom <= area.top) return;
  WithPresenter([&](present::Presenter& p) {
    p.Damaged(root, area);
    return true;
  });
}

bool OfferDocument(HWND owner, const std::wstring& path) {
  // ModalOwner takes UserLock itself, so it runs before the delivery and must not be called with
  // that lock held.
  HWND top = ModalOwner(owner);
  return WithPresenter([&](present::Presenter& p) { return p.OpenDocument(top, path); });
}

HWND ModalOwner(HWND owner) {
  std::lock_guard<std::mutex> lock(UserLock());
  // An owner that no longer resolves counts like no owner and falls through to the active window.
  // A valid owner whose root is the desktop gives null instead, without trying the active window.
  if (owner && LookupWindowLocked(owner)) {
    HWND root = RootOfLocked(owner);
    return root == DesktopWindowLocked()->handle ? nullptr : root;
  }
  HWND active = UserThread::Current().queue()->active;
  return active && LookupWindowLocked(active) ? RootOfLocked(active) : nullptr;
}

// The script is asked first, so a scripted answer wins even with a presenter attached. A false
// result has two meanings, told apart by `*scripted`: true when `reply` is already filled, false
// when the caller still has to get an answer.
bool ShowsThroughPresenter(const PromptRequest& request, PromptReply* reply, bool* scripted) {
  *scripted = TakeScriptedReply(request, reply);
  // A prompt that belongs to no window would show in no page: nobody
  // could answer it, so the responder does.
  return !*scripted && PresenterActive() && ModalOwner(request.owner) != nullptr;
}

void SetPresentKind(HWND hwnd, present::WindowKind kind, bool modal) {
  {
    std::lock_guard<std::mutex> lock(UserLock());
    auto win = LookupWindowLocked(hwnd);
    if (!win) return;
    win->presentKind = static_cast<int>(kind);
    win->modal = modal;
  }
  // Sent after the block above has released UserLock, since a presenter reacting with
  // TopLevelWindows takes that lock.
  NoticeTopLevels();
}

void RunModalLoop(HWND owner, const std::function<bool()>& ended,
                  const std::function<bool(const MSG&)>& filter) {
  // Remembers whether this call did the disabling. A nested loop on the same owner finds it
  // disabled already and leaves it so, and the outer loop enables it again.
  bool disabled = owner && IsWindowEnabled(owner);
  if (disabled) EnableWindow(owner, FALSE);
  MSG msg;
  // `ended` is tested only between messages. If it changes while GetMessageW waits, the loop
  // notices once another message has come in.
  while (!ended()) {
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got <= 0) {
      // Zero means WM_QUIT was taken; it is raised again with the same exit code so that the loop
      // outside this one ends too. A negative result is an error and ends the loop without a quit.
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (filter && filter(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (disabled) EnableWindow(owner, TRUE);
}

namespace {

bool IsStaticClass(const Window& w) {
  if (!w.cls) return false;
  // Lowered in a copy, because class names compare without case.
  std::wstring name = w.cls->name;
  for (auto& c : name) c = static_cast<wchar_t>(std::towlower(c));
  return name == L"static";
}

// The window a person's pointer at `screen` is over, inside `hwnd`: the
// topmost visible child that holds the point, recursively. Static controls
// without SS_NOTIFY answer HTTRANSPARENT, so the point passes through them
// to what lies below; disabled children hand it to their parent.
HWND PointerTargetLocked(const Window& win, POINT screen) {
  RECT client = ClientRectOf(win);
  POINT origin = ClientOriginOnScreen(win);
  POINT local{screen.x - origin.x, screen.y - origin.y};
  // The point is on this window's frame, outside its client area, so no child can be under it.
  // With the client origin at (10,30), the point (15,20) gives a local y of -10.
  if (local.x < 0 || local.y < 0 || local.x >= client.right || local.y >= client.bottom) return win.handle;
  // The first child that fits wins, so this relies on `children` being ordered from the top down.
  for (HWND c : win.children) {
    auto child = LookupWindowLocked(c);
    if (!child || !(child->style & WS_VISIBLE)) continue;
    POINT o = WindowOriginOnScreen(*child);
    if (screen.x < o.x || screen.y < o.y || screen.x >= o.x + (child->rect.right - child->rect.left) ||
        screen.y >= o.y + (child->rect.bottom - child->rect.top))
      continue;
    // Tested before the disabled check, so a disabled static without SS_NOTIFY still lets the
    // point through to its siblings.
    if (IsStaticClass(*child) && !(child->style & SS_NOTIFY)) continue;
    // A disabled child still covers what lies below it: the parent gets the point, not a lower
    // sibling.
    if (child->style & WS_DISABLED) return win.handle;
    return PointerTargetLocked(*child, screen);
  }
  return win.handle;
}

// The window keys for `top` go to: its thread's focus when that lies in
// `top`, else `top`. Null for an invalid or disabled window.
HWND KeyTarget(HWND top) {
  std::lock_guard<std::mutex> lock(UserLock());
  auto win = LookupWindowLocked(top);
  // Keys enter only through a window without a parent; a disabled one takes none, even when the
  // focus lies in one of its children.
  if (!win || win->parent || (win->style & WS_DISABLED) || !win->queue) return nullptr;
  HWND focus = win->queue->focus;
  // The thread's focus may lie in another of its top-level windows; keys meant for `top` must not
  // end up there.
  if (focus && (focus == top || IsChildLocked(top, focus))) return focus;
  return top;
}

}  // namespace

}  // namespace user

namespace present {

using namespace user;

void AttachPresenter(Presenter* presenter) {
  Attachment& a = TheAttachment();
  {
    std::lock_guard<std::mutex> lock(a.lock);
    a.presenter = presenter;
    a.active.store(presenter != nullptr, std::memory_order_release);
  }
  // Comes after the lock is released: WithPresenter takes the same lock, which is not recursive. A
  // newly attached presenter is thereby prompted to read the list at once.
  NoticeTopLevels();
}

void DetachPresenter(Presenter* presenter) {
  Attachment& a = TheAttachment();
  std::unique_lock<std::mutex> lock(a.lock);
  // A presenter that has been replaced cannot detach its successor.
  if (a.presenter != presenter) return;
  a.presenter = nullptr;
  a.active.store(false, std::memory_order_release);
  // The wait gives up the lock, so running deliveries can count themselves down. Once it returns,
  // no notice is using the presenter and its owner may destroy it.
  a.idle.wait(lock, [&] { return a.delivering == 0; });
}

bool PresenterAttached() { return PresenterActive(); }

std::vector<TopLevel> TopLevelWindows() {
  std::vector<TopLevel> out;
  // Held for the whole walk, so the list is one consistent snapshot; the entries are copies that
  // stay usable afterwards.
  std::lock_guard<std::mutex> lock(UserLock());
  HWND desktop = DesktopWindowLocked()->handle;
  for (HWND h : TopLevelOrderLocked()) {
    auto w = LookupWindowLocked(h);
    if (!w || w->messageOnly || h == desktop || w->destroying) continue;
    TopLevel t;
    t.hwnd = h;
    t.owner = w->owner;
    t.rootOwner = h;
    // Follows the owners to the end: if C is owned by B and B by A, C's root owner is A, and an
    // unowned window is its own. The limit of 256 steps ends the walk if owners form a ring.
    for (int depth = 0; depth < 256; ++depth) {
      auto o = LookupWindowLocked(t.rootOwner);
      if (!o || !o->owner) break;
      t.rootOwner = o->owner;
    }
    t.threadId = w->tid;
    POINT o = WindowOriginOnScreen(*w);
    t.rect = RECT{o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
    t.visible = (w->style & WS_VISIBLE) != 0;
    t.enabled = !(w->style & WS_DISABLED);
    t.modal = w->modal;
    t.kind = static_cast<WindowKind>(w->presentKind);
    t.title = w->text;
    out.push_back(std::move(t));
  }
  return out;
}

BOOL PresentMouse(HWND top, UINT message, int x, int y, int wheelDelta) {
  // Double clicks are refused as input; the caller reports plain presses.
  if (!IsMouseInputMessage(message) || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK ||
      message == WM_MBUTTONDBLCLK) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HWND under = nullptr;
  POINT screen{};
  bool activate = false;
  {
    std::lock_guard<std::mutex> lock(UserLock());
    auto win = LookupWindowLocked(top);
    if (!win || win->parent || win->messageOnly || win == DesktopWindowLocked()) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    // A person cannot click a disabled window (the owner of a modal one).
    if (win->style & WS_DISABLED) return FALSE;
    POINT o = WindowOriginOnScreen(*win);
    // `x` and `y` count from the top-level window's outer corner, not its client area: (10,20) in
    // a window at (100,50) is (110,70) on the screen.
    screen = POINT{o.x + x, o.y + y};
    under = PointerTargetLocked(*win, screen);
    bool isPress = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
    // Only a press activates, and only when the window is neither active already nor marked modal.
    activate = isPress && win->queue && win->queue->active != top && !win->modal;
  }
  // Posted before the click is delivered and after UserLock is released.
  if (activate) PostMessageW(top, kPresentActivate, 0, 0);
  return DeliverMouse(under, message, screen, wheelDelta);
}

BOOL PresentKey(HWND top, UINT vk, bool down) {
  HWND target = KeyTarget(top);
  if (!target) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return DeliverKey(target, vk, down);
}

BOOL PresentChar(HWND top, wchar_t ch) {
  // KeyTarget gives null for an invalid window and a disabled one alike, so both report the same
  // error.
  HWND target = KeyTarget(top);
  if (!target) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The character is posted as WM_CHAR directly, with no key press for TranslateMessage to turn
  // into one. The 1 is the repeat count.
  return PostMessageW(target, WM_CHAR, static_cast<WPARAM>(ch), 1);
}

}  // namespace present
}  // namespace w32
