#include "capture/window_messages.h"

#include "capture/debug.h"

extern "C" BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    __attribute__((weak));

namespace w32 {
namespace capture {

bool PostWindowMessage(LONG_PTR window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!PostMessageW) {
    FIXME("no window layer: message %u to window %ld dropped", message, static_cast<long>(window));
    return false;
  }
  return PostMessageW(reinterpret_cast<HWND>(window), message, wParam, lParam) != FALSE;
}

}  // namespace capture
}  // namespace w32
