// The window that receives the library's notification messages: set by
// M_SetMsgReciever and by every successful start of a slot (also to null),
// kept across M_ReleaseDevice.
#pragma once

#include <w32/types.h>

namespace mvcam {

HWND ReceiverWindow();
void SetReceiverWindow(HWND window);

}  // namespace mvcam
