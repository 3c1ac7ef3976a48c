// The service step of VM_StartUpdate: (re)installs the updater service
// "VM_OCX_Update" with the program <dir>UpdateService\VM_Update.exe and
// starts it.
#pragma once

#include <string>

namespace velmora_update {

extern const wchar_t kServiceName[];

void InstallAndStartService(const std::string& dir);

}  // namespace velmora_update
