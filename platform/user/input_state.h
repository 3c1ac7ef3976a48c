// Process-wide input state: the keys and buttons that are down, and the
// cursor position on the virtual screen.
//
// Three views of the keyboard, as on Windows:
//   - the asynchronous state (GetAsyncKeyState) follows every event as it
//     happens, after the low-level hooks saw it;
//   - the delivered state follows every event that reached a window's
//     queue; low-level hooks read it through GetKeyState, so a hook sees the
//     modifiers pressed before the key it is looking at;
//   - each thread's own state (GetKeyState elsewhere) follows the input
//     messages that thread has taken from its queue, so a window procedure
//     sees the keys as they were when its message was made.
#pragma once

#include <w32/user.h>

#include <cstdint>

namespace w32 {
namespace user {

enum class KeyView { Async, Delivered };

// Records a key or button event in a process-wide view.
void SetKeyDown(UINT vk, bool down, KeyView view);
bool IsKeyDown(UINT vk, KeyView view);
// A copy of the delivered view, to start a thread's own state with.
void CopyDeliveredKeys(uint8_t* keys);
// Applies a key or button message to a thread's own state.
void ApplyToThreadKeys(uint8_t* keys, const MSG& msg);
// MK_ flags of the buttons and modifier keys that are down now.
WPARAM MouseKeyFlags();

POINT CursorPosition();
void SetCursorPosition(POINT p);

}  // namespace user
}  // namespace w32
