/*
 * Lets a thread wait for a window's answer, a thread's end or a handle while it still handles
 * messages sent to its own windows, so that two threads waiting on each other do not lock up.
 */
#include "capture/display/display_send.h"

#include <w32/sync.h>
#include <w32/user.h>

namespace mvcam {

LRESULT SendToDisplayWindow(const DisplayCore& core, UINT message, WPARAM wParam, LPARAM lParam,
                            LRESULT whenMissing) {
  HWND window = core.window.load();
  if (!window) return whenMissing;
  DWORD_PTR result = 0;
  // The wait has no time limit, but fails when the window's thread ends.
  if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL | SMTO_ERRORONEXIT,
                           INFINITE, &result))
    return whenMissing;
  return static_cast<LRESULT>(result);
}

bool WaitForThreadHandlingSends(HANDLE thread, DWORD milliseconds) {
  if (!thread) return true;
  const ULONGLONG start = GetTickCount64();
  MSG msg;
  for (;;) {
    // Called for its side effect: peeking delivers pending sent messages, and posted ones stay
    // queued.
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    const ULONGLONG spent = GetTickCount64() - start;
    // Stops at 0 instead of wrapping round: 500 allowed and 510 spent leave 0.
    const DWORD left = spent >= milliseconds ? 0 : static_cast<DWORD>(milliseconds - spent);
    // Sends already waiting count too, not only new ones.
    DWORD r = MsgWaitForMultipleObjectsEx(1, &thread, left, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
    if (r == WAIT_OBJECT_0) return true;
    if (r != WAIT_OBJECT_0 + 1) return false;  // timed out or failed
    // Once time is up, one last round of sends is handled, so a steady stream of them cannot
    // prolong the wait.
    if (left == 0) {
      PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
      return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
    }
  }
}

void PumpUntilSignalled(DWORD count, const HANDLE* handles) {
  DWORD kinds = QS_ALLINPUT;
  MSG msg;
  for (;;) {
    DWORD r = MsgWaitForMultipleObjectsEx(count, handles, INFINITE, kinds, MWMO_INPUTAVAILABLE);
    if (r != WAIT_OBJECT_0 + count) return;
    if (kinds == QS_SENDMESSAGE) {
      PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
      continue;
    }
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        // The WM_QUIT just posted would end each further wait at once if posted messages still
        // counted.
        kinds = QS_SENDMESSAGE;
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

}  // namespace mvcam
