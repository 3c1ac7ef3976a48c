#include "api/face/window_notifier.h"

#include <w32/user.h>

#include <chrono>

namespace mvcam {

void WindowNotifier::Post(UINT message, WPARAM wParam, LPARAM lParam) {
  PostMessageW(receiver_(), message, wParam, lParam);
}

LRESULT WindowNotifier::Send(UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessageW(receiver_(), message, wParam, lParam);
}

bool WindowNotifier::HasReceiver() const { return IsWindow(receiver_()) != FALSE; }

void DispatchPendingMessages() {
  // A display repaints for every frame: when painting is slower than the
  // frames come, the queue never empties, so the waiting caller gets its
  // turn back after a short while and looks at what it waits for.
  constexpr auto kBudget = std::chrono::milliseconds(20);
  const auto until = std::chrono::steady_clock::now() + kBudget;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    if (std::chrono::steady_clock::now() >= until) break;
  }
}

}  // namespace mvcam
