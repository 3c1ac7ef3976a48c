// The device-name files (pic.vm, scan.vm) and version.vm of the module
// folder.
#pragma once

#include <w32/types.h>

#include <string>
#include <vector>

namespace velmora {

// Five entries, "NULL" for missing lines, when the type's file opens;
// empty otherwise.
std::vector<std::wstring> GetDevName(LONG type);
// Writes the names as GBK lines ending in CR LF; 0 whatever happened.
LONG SetDevName(LONG type, const std::vector<std::wstring>& names);
// The second line of version.vm; empty when there is none.
std::wstring GetVersion();

}  // namespace velmora
