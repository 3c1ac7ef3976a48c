// kernel32 CreateDirectory, RemoveDirectory, DeleteFile.
#include <w32/error.h>
#include <w32/fs.h>

#include "fs/fs_util.h"
#include "fs/share_registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace w32 {
namespace fs {
namespace {

BOOL CreateDirectoryHost(const std::string& host) {
  if (host.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  // The umask narrows 0777; security attributes given to the exported calls are ignored.
  if (mkdir(host.c_str(), 0777) == 0) return TRUE;
  int err = errno;
  // A missing parent is a missing path, never a missing file.
  SetLastError(err == ENOENT ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(err));
  return FALSE;
}

BOOL RemoveDirectoryHost(const std::string& host) {
  struct stat st;
  // lstat does not follow links, so a symbolic link to a folder counts as no folder and is refused
  // with ERROR_DIRECTORY.
  if (lstat(host.c_str(), &st) != 0) {
    SetLastErrorForPath(errno, host);
    return FALSE;
  }
  if (!S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  if (rmdir(host.c_str()) == 0) return TRUE;
  int err = errno;
  // POSIX lets rmdir report a folder with entries as EEXIST or ENOTEMPTY; both must end as
  // ERROR_DIR_NOT_EMPTY.
  SetLastError(err == EEXIST ? ERROR_DIR_NOT_EMPTY : Win32ErrorFromErrno(err));
  return FALSE;
}

BOOL DeleteFileHost(const std::string& host) {
  struct stat st;
  // Looks at the link itself, as unlink does, so deleting a link to a folder removes the link and
  // is not refused as a folder.
  if (lstat(host.c_str(), &st) != 0) {
    SetLastErrorForPath(errno, host);
    return FALSE;
  }
  if (S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The host would unlink a file that is still open, so the Windows sharing rule is applied here
  // first. The delete itself offers all three share modes and so objects to nobody else's access.
  if (!ShareRegistry::Instance().Allows({st.st_dev, st.st_ino}, kDeleteAccess,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  if (unlink(host.c_str()) == 0) return TRUE;
  SetLastErrorForPath(errno, host);
  return FALSE;
}

// Gives the exported calls one expression for a null path, so HostPathOf is never called with
// null.
BOOL Invalid() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

}  // namespace
}  // namespace fs
}  // namespace w32

extern "C" {

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES) {
  return path ? w32::fs::CreateDirectoryHost(w32::fs::HostPathOf(path)) : w32::fs::Invalid();
}
BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES) {
  return path ? w32::fs::CreateDirectoryHost(w32::fs::HostPathOf(path)) : w32::fs::Invalid();
}
BOOL RemoveDirectoryA(LPCSTR path) {
  return path ? w32::fs::RemoveDirectoryHost(w32::fs::HostPathOf(path)) : w32::fs::Invalid();
}
BOOL RemoveDirectoryW(LPCWSTR path) {
  return path ? w32::fs::RemoveDirectoryHost(w32::fs::HostPathOf(path)) : w32::fs::Invalid();
}
BOOL DeleteFileA(LPCSTR path) {
  return path ? w32::fs::DeleteFileHost(w32::fs::HostPathOf(path)) : w32::fs::Invalid();
}
BOOL DeleteFileW(LPCWSTR path) {
  return path ? w32::fs::DeleteFileHost(w32::fs::HostPathOf(path)) : w32::fs::Invalid();
}

}  // extern "C"
