/*
 * Queues a message for a window without waiting for it to be handled; false means posting failed.
 */
#include "capture/window_messages.h"

#include <w32/user.h>

namespace w32 {
namespace capture {

bool PostWindowMessage(LONG_PTR window, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostMessageW(reinterpret_cast<HWND>(window), message, wParam, lParam) != FALSE;
}

}  // namespace capture
}  // namespace w32
