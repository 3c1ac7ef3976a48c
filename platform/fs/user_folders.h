// Where the folders every Windows user has live on this host.
#pragma once

#include <w32/fs.h>

#include <string>

namespace w32 {
namespace fs {

std::string UserName();
// C:\ProgramData, created on first use.
std::wstring ProgramDataFolder();
// Creates the host folder of a Windows path with all missing parents;
// returns a Windows error code.
DWORD CreateFolderTree(const std::string& hostPath);

}  // namespace fs
}  // namespace w32
