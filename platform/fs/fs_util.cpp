/*
 * Converts text, errors, attributes and times between their host and Windows forms for the file
 * functions. The error helpers look at the file system again to choose between a missing file and
 * a missing folder, a difference that ENOENT alone does not show. The time and attribute helpers
 * work from a stat result supplied by the caller.
 */
#include "fs/fs_util.h"

#include <w32/error.h>
#include <w32/unicode.h>

#include <unistd.h>

#include <cerrno>

namespace w32 {
namespace fs {

std::string WindowsFormA(std::string_view hostPath) { return ToWindowsPathUtf8(hostPath); }
std::wstring WindowsFormW(std::string_view hostPath) { return ToWindowsPath(hostPath); }
std::string Narrow(std::wstring_view text) { return WideToUtf8(text); }
std::wstring WidenUtf8(std::string_view text) { return Utf8ToWide(text); }

// Checks whether the parent is a directory: for "/a/b/" the trailing slash is dropped and "/a" is
// tested. If it exists only the last part is missing; otherwise the path itself is.
DWORD MissingPathError(const std::string& hostPath) {
  std::string path = hostPath;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  size_t slash = path.rfind('/');
  std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat st;
  if (stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return ERROR_FILE_NOT_FOUND;
  return ERROR_PATH_NOT_FOUND;
}

// Takes the error as an argument because the stat in MissingPathError can overwrite errno.
DWORD SetLastErrorForPath(int err, const std::string& hostPath) {
  DWORD code = err == ENOENT ? MissingPathError(hostPath) : Win32ErrorFromErrno(err);
  SetLastError(code);
  return code;
}

DWORD AttributesOf(const struct stat& st, const std::string& hostPath) {
  DWORD attrs = 0;
  if (S_ISDIR(st.st_mode)) {
    attrs |= FILE_ATTRIBUTE_DIRECTORY;
  } else if (S_ISREG(st.st_mode)) {
    attrs |= FILE_ATTRIBUTE_ARCHIVE;
  }
  // Read-only means this process may not write it.
  if (!S_ISDIR(st.st_mode) && access(hostPath.c_str(), W_OK) != 0 && errno == EACCES)
    attrs |= FILE_ATTRIBUTE_READONLY;
  // FILE_ATTRIBUTE_NORMAL is used only when no other attribute applies, as for a writable device.
  return attrs ? attrs : FILE_ATTRIBUTE_NORMAL;
}

FILETIME FileTimeOf(const struct timespec& ts) {
  // 100 ns ticks since 1601-01-01.
  constexpr int64_t kEpochDelta = 11644473600LL;
  // Seconds are moved to the 1601 epoch before scaling, so Unix time 0 becomes 116444736000000000
  // ticks. Nanoseconds below a full tick of 100 are dropped.
  uint64_t ticks = static_cast<uint64_t>((static_cast<int64_t>(ts.tv_sec) + kEpochDelta) * 10000000LL +
                                         ts.tv_nsec / 100);
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(ticks);
  ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return ft;
}

FILETIME CreationTimeOf(const struct stat& st) {
  const struct timespec& m = st.st_mtim;
  const struct timespec& c = st.st_ctim;
  // These stat fields hold no creation time, so the earlier of modification and status change
  // stands in. A file whose modification time was set back reports that older time; nanoseconds
  // decide when the seconds are equal.
  bool mEarlier = m.tv_sec < c.tv_sec || (m.tv_sec == c.tv_sec && m.tv_nsec < c.tv_nsec);
  return FileTimeOf(mEarlier ? m : c);
}

}  // namespace fs
}  // namespace w32
