#include "api/face/window_notifier.h"

#include <w32/user.h>

namespace mvcam {

void WindowNotifier::Post(UINT message, WPARAM wParam, LPARAM lParam) {
  PostMessageW(receiver_(), message, wParam, lParam);
}

LRESULT WindowNotifier::Send(UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessageW(receiver_(), message, wParam, lParam);
}

bool WindowNotifier::HasReceiver() const { return IsWindow(receiver_()) != FALSE; }

void DispatchPendingMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace mvcam
