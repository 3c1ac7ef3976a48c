/*
 * Creates folders through the Windows-style call, which takes the path as it is, and inspects them
 * through the host's lstat, which needs it converted.
 */
#include "file_steps.h"

#include "service_log.h"

#include <w32/error.h>
#include <w32/fs.h>
#include <w32/path.h>

#include <sys/stat.h>

namespace vm_update {
namespace {

constexpr char kLogSource[] = "file_steps.cpp";

}  // namespace

int CreateFolderLogged(const std::string& folder, const char* successText) {
  int result = SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr);
  if (result == ERROR_SUCCESS) SLOG("%s", successText);
  else if (result == ERROR_FILE_EXISTS) SLOG("文件已经存在");
  else if (result == ERROR_ALREADY_EXISTS) SLOG("路径已经存在");
  else SLOG("返回值为：%d", result);
  return result;
}

bool IsRealFolder(const std::string& path) {
  struct stat st;
  // lstat describes a link itself, not its target, so a link to a folder gives false, as does a
  // missing path.
  return lstat(w32::ToHostPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace vm_update
