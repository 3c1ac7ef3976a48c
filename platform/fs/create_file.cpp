// kernel32 CreateFileA/W.
#include <w32/error.h>
#include <w32/fs.h>
#include <w32/unicode.h>

#include "fs/device_names.h"
#include "fs/file_object.h"
#include "fs/fs_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace w32 {
namespace fs {
namespace {

bool WantsData(DWORD access, DWORD bits) { return (access & bits) != 0; }

// Maps Windows access bits to an open mode. Access 0 becomes O_RDONLY, since POSIX has no open
// without access. FILE_APPEND_DATA without any other write right adds O_APPEND, so each write
// lands at the end; with GENERIC_WRITE as well, writes go to the file position.
int OpenMode(DWORD access) {
  bool read = WantsData(access, GENERIC_READ | GENERIC_ALL | FILE_READ_DATA);
  bool write = WantsData(access, GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA);
  int mode = read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
  bool appendOnly = (access & FILE_APPEND_DATA) &&
                    !WantsData(access, GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA);
  if (appendOnly) mode |= O_APPEND;
  return mode;
}

// Opens (and, by the disposition, creates) the file without truncating it.
// `created` tells whether this call made it.
int OpenForDisposition(const std::string& host, DWORD access, DWORD disposition, mode_t mode,
                       bool* created) {
  int base = OpenMode(access) | O_CLOEXEC;
  *created = false;
  // Another process may delete the file between the two opens below. The limit keeps that from
  // looping forever; after eight tries the result is -1 with errno still ENOENT.
  for (int attempt = 0; attempt < 8; ++attempt) {
    switch (disposition) {
      case CREATE_NEW: {
        int fd = open(host.c_str(), base | O_CREAT | O_EXCL, mode);
        if (fd >= 0) *created = true;
        return fd;
      }
      case CREATE_ALWAYS:
      case OPEN_ALWAYS: {
        // Trying an exclusive create first is what tells a new file from an existing one; O_CREAT
        // alone would open either without saying which.
        int fd = open(host.c_str(), base | O_CREAT | O_EXCL, mode);
        if (fd >= 0) {
          *created = true;
          return fd;
        }
        if (errno != EEXIST) return -1;
        fd = open(host.c_str(), base);
        if (fd >= 0 || errno != ENOENT) return fd;
        break;  // removed in between: try again
      }
      default:
        // Covers OPEN_EXISTING and TRUNCATE_EXISTING; the caller truncates later.
        return open(host.c_str(), base);
    }
  }
  return -1;
}

HANDLE Fail(DWORD code) {
  SetLastError(code);
  return INVALID_HANDLE_VALUE;
}

HANDLE CreateFileHost(const std::string& host, DWORD access, DWORD share, DWORD disposition,
                      DWORD flags) {
  // The five dispositions are consecutive numbers, so a range check covers them.
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) return Fail(ERROR_INVALID_PARAMETER);
  if (disposition == TRUNCATE_EXISTING &&
      !WantsData(access, GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA))
    return Fail(ERROR_INVALID_PARAMETER);
  if (host.empty()) return Fail(ERROR_PATH_NOT_FOUND);

  // Applies only if the file is created, and the umask narrows it. Even with 0444 this call can
  // still get a writable descriptor, because the mode is checked on later opens.
  mode_t mode = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  bool created = false;
  int fd = OpenForDisposition(host, access, disposition, mode, &created);
  if (fd < 0) {
    int err = errno;
    if (err == EEXIST) return Fail(ERROR_FILE_EXISTS);
    // Asking for write access to a folder fails with EISDIR on the host, though Windows allows it
    // with backup semantics. The folder is then opened read-only, and O_DIRECTORY makes that fail
    // if something else has taken its place.
    if (err == EISDIR && (flags & FILE_FLAG_BACKUP_SEMANTICS) &&
        (disposition == OPEN_EXISTING || disposition == OPEN_ALWAYS)) {
      fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) {
        SetLastErrorForPath(errno, host);
        return INVALID_HANDLE_VALUE;
      }
    } else if (err == ENOENT && disposition != OPEN_EXISTING && disposition != TRUNCATE_EXISTING) {
      return Fail(ERROR_PATH_NOT_FOUND);  // the folder is missing
    } else {
      SetLastErrorForPath(err, host);
      return INVALID_HANDLE_VALUE;
    }
  }

  struct stat st;
  if (fstat(fd, &st) != 0) {
    int err = errno;
    close(fd);
    return Fail(Win32ErrorFromErrno(err));
  }
  // A read-only open of a folder succeeds on the host, so the Windows refusal has to be made here.
  if (S_ISDIR(st.st_mode) && !(flags & FILE_FLAG_BACKUP_SEMANTICS)) {
    close(fd);
    return Fail(ERROR_ACCESS_DENIED);
  }

  // Device and inode identify the file itself, so different paths or hard links to it meet in the
  // same share check.
  FileKey key{st.st_dev, st.st_ino};
  auto file = std::make_shared<FileObject>(fd, key, access, flags, host);
  if (!ShareRegistry::Instance().TryAdd(key, access, share, file.get())) {
    // The object closes the descriptor; it was never recorded.
    return Fail(ERROR_SHARING_VIOLATION);
  }
  bool existed = !created;
  // Truncation waits until the share check has passed; otherwise a refused open would already have
  // wiped a file someone else is using.
  if ((disposition == CREATE_ALWAYS && existed) || disposition == TRUNCATE_EXISTING) {
    if (ftruncate(fd, 0) != 0) return Fail(Win32ErrorFromErrno(errno));
  }
  HANDLE h = InsertHandle(file);
  bool reportExisting = existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
  // Set on success too: a valid handle with ERROR_ALREADY_EXISTS tells the caller that the file
  // was there before. It comes last so that no earlier step can overwrite it.
  SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

// The creation disposition plays no part for devices. A success code without an object is treated
// as file not found, so no empty object reaches InsertHandle.
HANDLE CreateDevice(std::wstring_view name, DWORD access, DWORD share, DWORD flags) {
  std::shared_ptr<IoObject> object;
  DWORD err = OpenDevice(name, access, share, flags, &object);
  if (err != ERROR_SUCCESS || !object) return Fail(err ? err : ERROR_FILE_NOT_FOUND);
  HANDLE h = InsertHandle(object);
  SetLastError(ERROR_SUCCESS);
  return h;
}

}  // namespace
}  // namespace fs
}  // namespace w32

extern "C" {

HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES, DWORD disposition,
                   DWORD flags, HANDLE) {
  if (!name) return w32::fs::Fail(ERROR_INVALID_PARAMETER);
  // Tested first, because HostPathOf would turn a device name into an ordinary file path.
  if (w32::fs::IsDeviceName(name)) return w32::fs::CreateDevice(name, access, share, flags);
  return w32::fs::CreateFileHost(w32::fs::HostPathOf(name), access, share, disposition, flags);
}

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES, DWORD disposition,
                   DWORD flags, HANDLE) {
  if (!name) return w32::fs::Fail(ERROR_INVALID_PARAMETER);
  // Device names are matched in wide form only; for files the original narrow name goes to
  // HostPathOf.
  std::wstring wide = w32::Utf8ToWide(name);
  if (w32::fs::IsDeviceName(wide)) return w32::fs::CreateDevice(wide, access, share, flags);
  return w32::fs::CreateFileHost(w32::fs::HostPathOf(name), access, share, disposition, flags);
}

}  // extern "C"
