// Mouse and key events delivered as the window system's own input: the
// low-level hooks first, then the key and button state, capture and double
// clicks, then the owner thread's queue. Shared by presenters and tests.
#pragma once

#include <w32/user.h>

namespace w32 {
namespace user {

// Mouse input at `screen` over `under` (the window the pointer is over);
// the capture window of `under`'s thread takes it when there is one.
BOOL DeliverMouse(HWND under, UINT message, POINT screen, int wheelDelta);

// A key event for `target`, or for the focus window of the foreground
// window's thread when `target` is null.
BOOL DeliverKey(HWND target, UINT vk, bool down);

bool IsMouseInputMessage(UINT message);

// Forgets the last press, so the next one is a single click.
void ForgetPress();

}  // namespace user
}  // namespace w32
