// Sending to the display window, and waiting for a display's threads.
#pragma once

#include "capture/display/display_core.h"

#include <w32/types.h>

namespace mvcam {

// Sends synchronously to the display window and waits for the answer,
// handling messages sent to the calling thread meanwhile. `whenMissing`
// is the result when there is no window or it went away before answering.
LRESULT SendToDisplayWindow(const DisplayCore& core, UINT message, WPARAM wParam, LPARAM lParam,
                            LRESULT whenMissing);

// Waits up to `milliseconds` for a thread to end, handling the messages
// sent to the calling thread's windows meanwhile (a worker may be inside a
// synchronous send to one of them). True when the thread ended.
bool WaitForThreadHandlingSends(HANDLE thread, DWORD milliseconds);

// Handles this thread's messages until one of `handles` is signalled. A
// WM_QUIT met on the way is posted again for the caller's own loop, and
// from then on only sent messages are handled.
void PumpUntilSignalled(DWORD count, const HANDLE* handles);

}  // namespace mvcam
