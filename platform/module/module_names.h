// How Windows module names meet host file names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace w32 {
namespace module {

// Whether `fileName` ("KERNEL32.DLL", "advapi32", "w32.dll") names a
// Windows system library, which this layer stands in for.
bool IsSystemLibraryName(std::string_view fileName);
// Host file names to try for a Windows file name: "Name.dll" gives
// libName.so and Name.so; a host name ("libx.so", "libx.so.1") is itself.
std::vector<std::string> HostFileNames(std::string_view fileName);
// The Windows form of a host file name: libvistrel.so -> vistrel.dll.
std::string WindowsModuleName(std::string_view hostFileName);
// Strips a trailing stdcall decoration "@N"; false when there is none.
bool StripStdcallDecoration(std::string_view name, std::string* bare);

}  // namespace module
}  // namespace w32
