// The test side of the window system: injected input and pumping.
#include "user/cursor.h"
#include "user/input_delivery.h"

#include <w32/error.h>
#include <w32/sync.h>
#include <w32/testing/ui.h>

#include <chrono>

namespace w32 {
namespace testing {

using namespace user;

BOOL InjectMouse(HWND hwnd, UINT message, int x, int y, int wheelDelta) {
  if (!IsMouseInputMessage(message)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  POINT screen{x, y};
  if (!ClientToScreen(hwnd, &screen)) return FALSE;
  return DeliverMouse(hwnd, message, screen, wheelDelta);
}

BOOL InjectKey(HWND hwnd, UINT vk, bool down) { return DeliverKey(hwnd, vk, down); }

void ForgetLastClick() { ForgetPress(); }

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
