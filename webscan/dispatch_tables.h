// The scripting interface _DVelmoraScanner and the event interface
// _DVelmoraScannerEvents, as the control and its type information give them.
#pragma once

#include <w32/com.h>

namespace velmora {

const w32::DispatchTable& ScannerMethods();
const w32::DispatchTable& ScannerEvents();

}  // namespace velmora
