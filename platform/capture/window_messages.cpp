#include "capture/window_messages.h"

#include "capture/debug.h"

#if __has_include(<w32/user.h>)
#include <w32/user.h>
#else
// Without the window layer in the build this resolves to nothing.
extern "C" BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    __attribute__((weak));
#endif

namespace w32 {
namespace capture {
namespace {

template <class Fn>
bool Linked(Fn* fn) {
  return fn != nullptr;
}

}  // namespace

bool PostWindowMessage(LONG_PTR window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!Linked(&PostMessageW)) {
    FIXME("no window layer: message %u to window %ld dropped", message, static_cast<long>(window));
    return false;
  }
  return PostMessageW(reinterpret_cast<HWND>(window), message, wParam, lParam) != FALSE;
}

}  // namespace capture
}  // namespace w32
