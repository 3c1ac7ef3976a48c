// Dispatches the calling thread's window messages for a while, so that
// windows of this thread answer messages that other threads send them.
#pragma once

#include <w32/types.h>

#include <functional>

namespace mvcam {

// For `milliseconds` by the tick count, then on while `busy` (when given)
// says so, up to `limit` milliseconds in all.
void PumpThreadMessages(DWORD milliseconds, const std::function<bool()>& busy = nullptr,
                        DWORD limit = 5000);

}  // namespace mvcam
