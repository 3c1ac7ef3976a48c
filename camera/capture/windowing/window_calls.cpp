#include "capture/windowing/window_calls.h"

#if __has_include(<w32/user.h>)
#include <w32/user.h>
using QueuedMessage = MSG;
#else
// Without the window layer in the build these resolve to nothing: a post
// or a message box is dropped and nothing is pumped.
namespace {
struct QueuedMessage {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
}  // namespace

extern "C" {
BOOL PostMessageW(HWND, UINT, WPARAM, LPARAM) __attribute__((weak));
LRESULT SendMessageW(HWND, UINT, WPARAM, LPARAM) __attribute__((weak));
BOOL PeekMessageW(QueuedMessage*, HWND, UINT, UINT, UINT) __attribute__((weak));
BOOL TranslateMessage(const QueuedMessage*) __attribute__((weak));
LRESULT DispatchMessageW(const QueuedMessage*) __attribute__((weak));
int MessageBoxW(HWND, LPCWSTR, LPCWSTR, UINT) __attribute__((weak));
}
#endif

namespace {

// Whether a function the window layer serves is linked in.
template <class Fn>
bool Linked(Fn* fn) {
  return fn != nullptr;
}

}  // namespace

namespace mvcam {

bool HaveWindowLayer() { return Linked(&PostMessageW); }

bool PostWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Linked(&PostMessageW) && PostMessageW(window, message, wParam, lParam) != FALSE;
}

LRESULT SendWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Linked(&SendMessageW) ? SendMessageW(window, message, wParam, lParam) : 0;
}

void PumpWindowMessages() {
  if (!Linked(&PeekMessageW)) return;
  QueuedMessage msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, 1 /* PM_REMOVE */)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

int ShowMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
  return Linked(&MessageBoxW) ? MessageBoxW(owner, text, caption, type) : 1 /* IDOK */;
}

}  // namespace mvcam
