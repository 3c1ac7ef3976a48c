#include "capture/windowing/window_calls.h"

// The window layer serves these; until it is part of libw32 they resolve
// to nothing, a post or a message box is dropped and nothing is pumped.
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

namespace mvcam {

bool HaveWindowLayer() { return PostMessageW != nullptr; }

bool PostWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostMessageW && PostMessageW(window, message, wParam, lParam) != FALSE;
}

LRESULT SendWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessageW ? SendMessageW(window, message, wParam, lParam) : 0;
}

void PumpWindowMessages() {
  if (!PeekMessageW) return;
  QueuedMessage msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, 1 /* PM_REMOVE */)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

int ShowMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
  return MessageBoxW ? MessageBoxW(owner, text, caption, type) : 1 /* IDOK */;
}

}  // namespace mvcam
