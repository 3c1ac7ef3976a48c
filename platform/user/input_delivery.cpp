// Input as the window system's own: mouse and key events through the
// low-level hooks, the input state and the owner thread's queue.
#include "user/input_delivery.h"

#include "user/cursor.h"
#include "user/hooks.h"
#include "user/input_state.h"
#include "user/keyboard_layout.h"
#include "user/messaging.h"
#include "user/user_lock.h"
#include "user/window.h"

#include <w32/error.h>
#include <w32/sync.h>

#include <cstdlib>
#include <mutex>

namespace w32 {
namespace user {

namespace {

// Turns a raw mouse or key event into a queued message. DeliverMouse and DeliverKey first show the
// event to the low-level hooks, which may swallow it, then record the key state, choose the target
// window and post to its owner's queue. Two views of the keys are kept: Async, and Delivered for
// events that got past the hooks. No lock is held while hooks run, so windows are looked up
// afterwards.
struct ButtonOf {
  UINT vk;
  bool down;
  bool isButton;
};

ButtonOf Button(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return {VK_LBUTTON, true, true};
    case WM_LBUTTONUP: return {VK_LBUTTON, false, true};
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: return {VK_RBUTTON, true, true};
    case WM_RBUTTONUP: return {VK_RBUTTON, false, true};
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: return {VK_MBUTTON, true, true};
    case WM_MBUTTONUP: return {VK_MBUTTON, false, true};
    default: return {0, false, false};
  }
}

// The last button press, for double clicks.
struct LastClick {
  HWND hwnd = nullptr;
  UINT message = 0;
  POINT screen{};
  ULONGLONG time = 0;
};
// Allocated once and not freed, so the mutex outlives static destruction at exit.
std::mutex& ClickLock() {
  static std::mutex* lock = new std::mutex();
  return *lock;
}
LastClick g_lastClick;  // under ClickLock()

UINT DoubleClickOf(HWND target, UINT message, POINT screen, bool classHasDblClks) {
  if (message != WM_LBUTTONDOWN && message != WM_RBUTTONDOWN && message != WM_MBUTTONDOWN)
    return message;
  std::lock_guard<std::mutex> lock(ClickLock());
  ULONGLONG now = GetTickCount64();
  // A pair needs the same window, button message and nearly the same place. With a double-click
  // width of 4, a shift of 2 pixels still counts and 3 does not.
  bool twice = g_lastClick.hwnd == target && g_lastClick.message == message &&
               now - g_lastClick.time <= GetDoubleClickTime() &&
               std::abs(g_lastClick.screen.x - screen.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
               std::abs(g_lastClick.screen.y - screen.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
  if (twice && classHasDblClks) {
    // Forgetting the pair makes a quick third press a single one, which can start a new pair.
    g_lastClick = LastClick{};
    // The distance is 2 for all three buttons: WM_RBUTTONDOWN, 0x204, becomes WM_RBUTTONDBLCLK,
    // 0x206.
    return message + (WM_LBUTTONDBLCLK - WM_LBUTTONDOWN);
  }
  g_lastClick = LastClick{target, message, screen, now};
  return message;
}

}  // namespace

bool IsMouseInputMessage(UINT m) {
  return m == WM_MOUSEMOVE || m == WM_MOUSEWHEEL || m == WM_MOUSEHWHEEL || Button(m).isButton;
}

void ForgetPress() {
  std::lock_guard<std::mutex> lock(ClickLock());
  g_lastClick = LastClick{};
}

BOOL DeliverMouse(HWND hwnd, UINT message, POINT screen, int wheelDelta) {
  if (!IsMouseInputMessage(message)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SetCursorPosition(screen);

  MSLLHOOKSTRUCT ll{screen, 0, 0, GetTickCount(), 0};
  if (message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL)
    ll.mouseData = static_cast<DWORD>(static_cast<WORD>(wheelDelta)) << 16;
  // Hooks see a double click as a plain press; the double-click message exists only for windows.
  UINT llMessage = (message == WM_LBUTTONDBLCLK)   ? WM_LBUTTONDOWN
                   : (message == WM_RBUTTONDBLCLK) ? WM_RBUTTONDOWN
                   : (message == WM_MBUTTONDBLCLK) ? WM_MBUTTONDOWN
                                                   : message;
  // A swallowed event ends here with the cursor already moved but the button state untouched.
  if (RunHookChain(WH_MOUSE_LL, HC_ACTION, llMessage, reinterpret_cast<LPARAM>(&ll)) != 0)
    return FALSE;

  ButtonOf b = Button(message);
  if (b.isButton) {
    SetKeyDown(b.vk, b.down, KeyView::Async);
    SetKeyDown(b.vk, b.down, KeyView::Delivered);
  }

  std::shared_ptr<MessageQueue> queue;
  HWND target = hwnd;
  POINT client{};
  bool dblClks;
  {
    std::lock_guard<std::mutex> lock(UserLock());
    auto win = LookupWindowLocked(hwnd);
    if (!win || !win->queue) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    // The shared pointer keeps the queue alive for PostInput after the lock is released, even if
    // the window goes away.
    queue = win->queue;
    // Capture redirects the event only among windows of the thread that owns hwnd. A captured
    // window that no longer exists is passed over.
    HWND capture = queue->capture;
    std::shared_ptr<Window> cap = capture ? LookupWindowLocked(capture) : nullptr;
    std::shared_ptr<Window> t = cap ? cap : win;
    target = t->handle;
    // Taken from the final target, so under capture the client position can be negative or beyond
    // the window.
    POINT o = ClientOriginOnScreen(*t);
    client = POINT{screen.x - o.x, screen.y - o.y};
    dblClks = (t->cls->style & CS_DBLCLKS) != 0;
  }
  message = DoubleClickOf(target, message, screen, dblClks);

  MSG msg{target, message, 0, 0, GetTickCount(), screen};
  if (message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL) {
    msg.wParam = MAKEWPARAM(MouseKeyFlags(), wheelDelta);
    // Wheel messages carry screen coordinates, other mouse messages client ones.
    msg.lParam = MAKELPARAM(screen.x, screen.y);
  } else {
    msg.wParam = MouseKeyFlags();
    msg.lParam = MAKELPARAM(client.x, client.y);
  }
  return PostInput(queue, msg) ? TRUE : FALSE;
}

BOOL DeliverKey(HWND hwnd, UINT vk, bool down) {
  vk &= 0xFF;
  bool extended = false;
  UINT scan = ScanCodeOfKey(vk, &extended);
  // Read before SetKeyDown changes it, as bit 30 of lParam reports the state before this event.
  const bool wasDown = IsKeyDown(vk, KeyView::Async);
  // Alt's own press isn't recorded yet, so it is added by hand. On its release the Async view
  // still has it down, which makes that a WM_SYSKEYUP.
  const bool alt =
      IsKeyDown(VK_MENU, KeyView::Async) || ((vk == VK_MENU || vk == VK_LMENU) && down);
  // Ctrl held with Alt gives the ordinary key messages.
  const bool sys = alt && !IsKeyDown(VK_CONTROL, KeyView::Async);

  KBDLLHOOKSTRUCT ll{vk, scan, 0, GetTickCount(), 0};
  if (extended) ll.flags |= LLKHF_EXTENDED;
  if (alt) ll.flags |= LLKHF_ALTDOWN;
  if (!down) ll.flags |= LLKHF_UP;
  UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  LRESULT swallowed = RunHookChain(WH_KEYBOARD_LL, HC_ACTION, message,
                                   reinterpret_cast<LPARAM>(&ll));
  // Recorded even when a hook swallowed the key; the Delivered view below is not.
  SetKeyDown(vk, down, KeyView::Async);
  if (swallowed) return FALSE;

  std::shared_ptr<MessageQueue> queue;
  HWND target = hwnd;
  if (!target) {
    // Called before locking, because GetForegroundWindow takes UserLock() itself.
    HWND fg = GetForegroundWindow();
    std::lock_guard<std::mutex> lock(UserLock());
    auto f = LookupWindowLocked(fg);
    if (f && f->queue) target = f->queue->focus;
  }
  SetKeyDown(vk, down, KeyView::Delivered);
  // With no focus window the key still counts as handled: its state is kept and no message is
  // posted.
  if (!target) return TRUE;
  {
    std::lock_guard<std::mutex> lock(UserLock());
    auto win = LookupWindowLocked(target);
    if (!win || !win->queue) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    queue = win->queue;
  }
  // The low bit is a repeat count of 1. For scan code 0x1E, not extended and without Alt, a first
  // press gives 0x001E0001 and the release 0xC01E0001, with bits 30 and 31 set.
  LPARAM lParam = 1 | (static_cast<LPARAM>(scan & 0xFF) << 16);
  if (extended) lParam |= 1L << 24;
  if (alt) lParam |= 1L << 29;
  if (wasDown) lParam |= 1L << 30;
  if (!down) lParam |= static_cast<LPARAM>(1UL << 31);
  MSG msg{target, message, vk, lParam, GetTickCount(), CursorPosition()};
  return PostInput(queue, msg) ? TRUE : FALSE;
}

}  // namespace user
}  // namespace w32
