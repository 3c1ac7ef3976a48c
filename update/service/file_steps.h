// The updater's file steps over the platform's file calls. Paths are
// Windows paths (UTF-8).
#pragma once

#include <string>

namespace vm_update {

// Creates `folder` with its missing parents and logs the outcome: the
// step's `successText`, "文件已经存在" (80), "路径已经存在" (183) or the
// result. Gives the creation's result (0 on success).
int CreateFolderLogged(const std::string& folder, const char* successText);

bool IsFolder(const std::string& path);
bool IsFile(const std::string& path);

// Copies `from` over `to` through a temporary file beside `to` that is
// renamed over it, so `to` is never half-written. When `to` already
// exists its permissions are kept (a replaced program stays runnable).
// False with the system error code in `error`.
bool CopyOver(const std::string& from, const std::string& to, unsigned long* error);

}  // namespace vm_update
