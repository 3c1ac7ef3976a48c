// kernel32 GetFileAttributes(Ex), SetFileAttributes; shlwapi
// PathFileExists, PathIsDirectory.
#include <w32/error.h>
#include <w32/fs.h>

#include "fs/fs_util.h"

#include <sys/stat.h>

#include <cerrno>

namespace w32 {
namespace fs {
namespace {

// Uses stat, so a symbolic link reports its target's attributes and a dangling link fails. On
// failure the last error is set and INVALID_FILE_ATTRIBUTES returned.
DWORD GetAttributesHost(const std::string& host) {
  struct stat st;
  if (host.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  if (stat(host.c_str(), &st) != 0) {
    SetLastErrorForPath(errno, host);
    return INVALID_FILE_ATTRIBUTES;
  }
  return AttributesOf(st, host);
}

BOOL SetAttributesHost(const std::string& host, DWORD attributes) {
  struct stat st;
  if (stat(host.c_str(), &st) != 0) {
    SetLastErrorForPath(errno, host);
    return FALSE;
  }
  // Only the read-only flag has a host meaning: the write permissions.
  mode_t mode = st.st_mode & 07777;
  // Setting the flag removes write permission for everybody; clearing it gives it back to the
  // owner only. So 0666 becomes 0444 and then 0644, not 0666 again.
  mode_t wanted = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~0222) : (mode | 0200);
  // Folders succeed unchanged, because a host folder without write permission would refuse new
  // entries, which the Windows flag does not do. Skipping an unchanged mode also spares a chmod
  // that could fail for a file owned by someone else.
  if (S_ISDIR(st.st_mode) || wanted == mode) return TRUE;
  if (chmod(host.c_str(), wanted) != 0) {
    SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

BOOL GetAttributesExHost(const std::string& host, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
  if (level != GetFileExInfoStandard || !info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct stat st;
  if (host.empty() || stat(host.c_str(), &st) != 0) {
    // No system call ran for an empty path, so errno would be stale and ENOENT is supplied
    // instead.
    SetLastErrorForPath(host.empty() ? ENOENT : errno, host);
    return FALSE;
  }
  auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(info);
  data->dwFileAttributes = AttributesOf(st, host);
  data->ftCreationTime = CreationTimeOf(st);
  data->ftLastAccessTime = FileTimeOf(st.st_atim);
  data->ftLastWriteTime = FileTimeOf(st.st_mtim);
  // A host folder has a size of its own, but Windows reports 0 for folders. The value is split in
  // two halves: 5 GiB, 0x140000000, gives high 1 and low 0x40000000.
  uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(size);
  return TRUE;
}

// Serves both character types; the null check must come before HostPathOf gets the path.
template <class Ch>
DWORD Attributes(const Ch* path) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  return GetAttributesHost(HostPathOf(path));
}

}  // namespace
}  // namespace fs
}  // namespace w32

extern "C" {

DWORD GetFileAttributesA(LPCSTR path) { return w32::fs::Attributes(path); }
DWORD GetFileAttributesW(LPCWSTR path) { return w32::fs::Attributes(path); }

BOOL SetFileAttributesA(LPCSTR path, DWORD attributes) {
  // The comma expression sets the error first and then yields FALSE as the result.
  if (!path) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  return w32::fs::SetAttributesHost(w32::fs::HostPathOf(path), attributes);
}
BOOL SetFileAttributesW(LPCWSTR path, DWORD attributes) {
  if (!path) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  return w32::fs::SetAttributesHost(w32::fs::HostPathOf(path), attributes);
}

BOOL GetFileAttributesExA(LPCSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
  if (!path) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  return w32::fs::GetAttributesExHost(w32::fs::HostPathOf(path), level, info);
}
BOOL GetFileAttributesExW(LPCWSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
  if (!path) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  return w32::fs::GetAttributesExHost(w32::fs::HostPathOf(path), level, info);
}

// A null path gives FALSE and leaves the last error alone; a failed lookup leaves the code
// GetFileAttributesA set.
BOOL PathFileExistsA(LPCSTR path) { return path && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }
BOOL PathFileExistsW(LPCWSTR path) { return path && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// Answers FILE_ATTRIBUTE_DIRECTORY (not 1) for a folder, as shlwapi does.
BOOL PathIsDirectoryA(LPCSTR path) {
  DWORD a = path ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
  // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so it must be ruled out
  // before that bit is tested.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) ? FILE_ATTRIBUTE_DIRECTORY : FALSE;
}
BOOL PathIsDirectoryW(LPCWSTR path) {
  DWORD a = path ? GetFileAttributesW(path) : INVALID_FILE_ATTRIBUTES;
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) ? FILE_ATTRIBUTE_DIRECTORY : FALSE;
}

}  // extern "C"
