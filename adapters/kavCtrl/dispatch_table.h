// The scripting interface IGpyCamera and its (empty) event interface.
#pragma once

#include <w32/com/dispatch_table.h>

namespace kavctrl {

const w32::DispatchTable& GpyMethods();
const w32::DispatchTable& GpyEvents();

}  // namespace kavctrl
