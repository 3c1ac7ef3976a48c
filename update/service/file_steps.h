// The updater's folder steps over the platform's file calls. Paths are
// Windows paths (UTF-8).
#pragma once

#include <string>

namespace vm_update {

// Creates `folder` with its missing parents and logs the outcome: the
// step's `successText`, "文件已经存在" (80), "路径已经存在" (183) or the
// result. Gives the creation's result (0 on success).
int CreateFolderLogged(const std::string& folder, const char* successText);

// A folder that is not a link to one.
bool IsRealFolder(const std::string& path);

}  // namespace vm_update
