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

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(w32::ToHostPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(w32::ToHostPath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool CopyOver(const std::string& from, const std::string& to, unsigned long* error) {
  std::string temp = to + ".updating";
  if (!CopyFileA(from.c_str(), temp.c_str(), FALSE)) {
    *error = GetLastError();
    DeleteFileA(temp.c_str());
    return false;
  }
  struct stat old;
  if (stat(w32::ToHostPath(to).c_str(), &old) == 0 && !S_ISDIR(old.st_mode))
    chmod(w32::ToHostPath(temp).c_str(), old.st_mode & 07777);
  if (!MoveFileExA(temp.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    *error = GetLastError();
    DeleteFileA(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace vm_update
