// A worker's last reference on a page object, handed back to the page's
// thread: an object released on a worker would be destroyed there when the
// page has already let it go, away from the thread its windows live on.
#pragma once

#include <w32/com.h>
#include <w32/user.h>

namespace velmora {

// On the page's thread: a message-only window of that thread holding a
// reference on `object`; nullptr when the window cannot be made.
HWND MakeReleaseCourier(IUnknown* object);

// On any thread: the courier releases its object and goes, on its own
// thread's next message pass. A courier already gone (its thread tore its
// windows down) has released its object then, on that thread.
void SendCourierHome(HWND courier);

}  // namespace velmora
