// The test side of the window system: injected input and pumping.
#include "user/cursor.h"
#include "user/hooks.h"
#include "user/input_state.h"
#include "user/keyboard_layout.h"
#include "user/messaging.h"
#include "user/user_lock.h"
#include "user/window.h"

#include <w32/error.h>
#include <w32/sync.h>
#include <w32/testing/ui.h>

#include <chrono>
#include <cstdlib>

namespace w32 {
namespace user {

namespace {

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
  bool twice = g_lastClick.hwnd == target && g_lastClick.message == message &&
               now - g_lastClick.time <= GetDoubleClickTime() &&
               std::abs(g_lastClick.screen.x - screen.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
               std::abs(g_lastClick.screen.y - screen.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
  if (twice && classHasDblClks) {
    g_lastClick = LastClick{};
    return message + (WM_LBUTTONDBLCLK - WM_LBUTTONDOWN);
  }
  g_lastClick = LastClick{target, message, screen, now};
  return message;
}

bool IsMouseMessage(UINT m) {
  return m == WM_MOUSEMOVE || m == WM_MOUSEWHEEL || m == WM_MOUSEHWHEEL || Button(m).isButton;
}

}  // namespace

}  // namespace user

namespace testing {

using namespace user;

BOOL InjectMouse(HWND hwnd, UINT message, int x, int y, int wheelDelta) {
  if (!IsMouseMessage(message)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  POINT screen{x, y};
  if (!ClientToScreen(hwnd, &screen)) return FALSE;
  SetCursorPosition(screen);

  MSLLHOOKSTRUCT ll{screen, 0, 0, GetTickCount(), 0};
  if (message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL)
    ll.mouseData = static_cast<DWORD>(static_cast<WORD>(wheelDelta)) << 16;
  UINT llMessage = (message == WM_LBUTTONDBLCLK)   ? WM_LBUTTONDOWN
                   : (message == WM_RBUTTONDBLCLK) ? WM_RBUTTONDOWN
                   : (message == WM_MBUTTONDBLCLK) ? WM_MBUTTONDOWN
                                                   : message;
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
    queue = win->queue;
    HWND capture = queue->capture;
    std::shared_ptr<Window> cap = capture ? LookupWindowLocked(capture) : nullptr;
    std::shared_ptr<Window> t = cap ? cap : win;
    target = t->handle;
    POINT o = ClientOriginOnScreen(*t);
    client = POINT{screen.x - o.x, screen.y - o.y};
    dblClks = (t->cls->style & CS_DBLCLKS) != 0;
  }
  message = DoubleClickOf(target, message, screen, dblClks);

  MSG msg{target, message, 0, 0, GetTickCount(), screen};
  if (message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL) {
    msg.wParam = MAKEWPARAM(MouseKeyFlags(), wheelDelta);
    msg.lParam = MAKELPARAM(screen.x, screen.y);
  } else {
    msg.wParam = MouseKeyFlags();
    msg.lParam = MAKELPARAM(client.x, client.y);
  }
  return PostInput(queue, msg) ? TRUE : FALSE;
}

BOOL InjectKey(HWND hwnd, UINT vk, bool down) {
  vk &= 0xFF;
  bool extended = false;
  UINT scan = ScanCodeOfKey(vk, &extended);
  const bool wasDown = IsKeyDown(vk, KeyView::Async);
  const bool alt =
      IsKeyDown(VK_MENU, KeyView::Async) || ((vk == VK_MENU || vk == VK_LMENU) && down);
  const bool sys = alt && !IsKeyDown(VK_CONTROL, KeyView::Async);

  KBDLLHOOKSTRUCT ll{vk, scan, 0, GetTickCount(), 0};
  if (extended) ll.flags |= LLKHF_EXTENDED;
  if (alt) ll.flags |= LLKHF_ALTDOWN;
  if (!down) ll.flags |= LLKHF_UP;
  UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  LRESULT swallowed = RunHookChain(WH_KEYBOARD_LL, HC_ACTION, message,
                                   reinterpret_cast<LPARAM>(&ll));
  SetKeyDown(vk, down, KeyView::Async);
  if (swallowed) return FALSE;

  std::shared_ptr<MessageQueue> queue;
  HWND target = hwnd;
  if (!target) {
    HWND fg = GetForegroundWindow();
    std::lock_guard<std::mutex> lock(UserLock());
    auto f = LookupWindowLocked(fg);
    if (f && f->queue) target = f->queue->focus;
  }
  SetKeyDown(vk, down, KeyView::Delivered);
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
  LPARAM lParam = 1 | (static_cast<LPARAM>(scan & 0xFF) << 16);
  if (extended) lParam |= 1L << 24;
  if (alt) lParam |= 1L << 29;
  if (wasDown) lParam |= 1L << 30;
  if (!down) lParam |= static_cast<LPARAM>(1UL << 31);
  MSG msg{target, message, vk, lParam, GetTickCount(), CursorPosition()};
  return PostInput(queue, msg) ? TRUE : FALSE;
}

void ForgetLastClick() {
  std::lock_guard<std::mutex> lock(ClickLock());
  g_lastClick = LastClick{};
}

BOOL Click(HWND hwnd, int x, int y) {
  return InjectMouse(hwnd, WM_LBUTTONDOWN, x, y) && InjectMouse(hwnd, WM_LBUTTONUP, x, y);
}

BOOL Drag(HWND hwnd, POINT from, POINT to, int steps, UINT button) {
  UINT downMsg = button == MK_RBUTTON ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
  UINT upMsg = button == MK_RBUTTON ? WM_RBUTTONUP : WM_LBUTTONUP;
  if (steps < 1) steps = 1;
  if (!InjectMouse(hwnd, downMsg, from.x, from.y)) return FALSE;
  // The moves go to whichever window the press gave the capture to, so
  // they are aimed by screen point through `hwnd`'s client coordinates.
  for (int i = 1; i <= steps; ++i) {
    int x = from.x + (to.x - from.x) * i / steps;
    int y = from.y + (to.y - from.y) * i / steps;
    if (!InjectMouse(hwnd, WM_MOUSEMOVE, x, y)) return FALSE;
    PumpPending();
  }
  return InjectMouse(hwnd, upMsg, to.x, to.y);
}

BOOL PressKey(HWND hwnd, UINT vk, bool ctrl, bool shift, bool alt) {
  BOOL ok = TRUE;
  if (ctrl) ok &= InjectKey(hwnd, VK_CONTROL, true);
  if (shift) ok &= InjectKey(hwnd, VK_SHIFT, true);
  if (alt) ok &= InjectKey(hwnd, VK_MENU, true);
  BOOL delivered = InjectKey(hwnd, vk, true);
  InjectKey(hwnd, vk, false);
  if (alt) InjectKey(hwnd, VK_MENU, false);
  if (shift) InjectKey(hwnd, VK_SHIFT, false);
  if (ctrl) InjectKey(hwnd, VK_CONTROL, false);
  return ok && delivered;
}

int PumpPending(int limit) {
  int count = 0;
  MSG msg;
  while (count < limit && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    ++count;
  }
  return count;
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (done()) return true;
    // One message at a time with the deadline in view: a queue that never
    // runs dry (a window that keeps posting to itself) ends the wait too.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
    }
    if (done()) return true;
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    // Conditions may depend on other threads: look again at least every 5 ms.
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left < 5 ? left : 5), QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
  }
}

UINT CurrentCursorId() { return StandardCursorId(GetCursor()); }

}  // namespace testing
}  // namespace w32
