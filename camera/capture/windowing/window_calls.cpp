/*
 * Forwards to the wide-character window calls: a post returns once the message is queued, while a
 * send waits for the window procedure and hands back its result.
 */
#include "capture/windowing/window_calls.h"

#include <w32/user.h>

namespace mvcam {

bool PostWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostMessageW(window, message, wParam, lParam) != FALSE;
}

LRESULT SendWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessageW(window, message, wParam, lParam);
}

void PumpWindowMessages() {
  MSG msg;
  // The null window takes messages for any window of this thread, and the loop ends without
  // waiting once the queue is empty.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

int ShowMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
  return MessageBoxW(owner, text, caption, type);
}

}  // namespace mvcam
