// kernel32 MoveFile(Ex), CopyFile.
#include <w32/error.h>
#include <w32/fs.h>

#include "fs/fs_util.h"
#include "fs/share_registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace w32 {
namespace fs {
namespace {

// Moves and copies host files for the kernel32 exports. The A and W forms reject null names,
// translate both paths and meet in MoveHost or CopyHost, which consult the ShareRegistry before
// they change anything on disk. MoveHost tries rename first and falls back to CopyHost plus unlink
// when the target is on another file system. Failures leave a Windows code in the last error and
// return FALSE.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Owns one descriptor and closes it on every return path. Copying is deleted because two owners
// would close the same number twice; a negative value from a failed open is held but not closed.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

// Copies the bytes, permissions and last write time of an open file.
DWORD CopyContents(int src, const struct stat& srcStat, const std::string& to, bool failIfExists) {
  // O_EXCL lets the host refuse an existing target in the same step that creates it, which catches
  // a file that appears after CopyHost's own stat check.
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC);
  Fd dst(open(to.c_str(), flags, srcStat.st_mode & 0777));
  if (dst.get() < 0) {
    int err = errno;
    if (err == EEXIST) return ERROR_FILE_EXISTS;
    // The source is already open here, so ENOENT concerns the target's path.
    if (err == ENOENT) return ERROR_PATH_NOT_FOUND;
    return Win32ErrorFromErrno(err);
  }
  char buf[64 * 1024];
  for (;;) {
    ssize_t n = read(src, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // The return value is computed before the destructor of dst calls close, which could overwrite
    // errno.
    if (n < 0) return Win32ErrorFromErrno(errno);
    if (n == 0) break;
    // write may accept fewer bytes than asked: if it takes 4096 of 65536, off becomes 4096 and the
    // next call asks for the remaining 61440.
    for (ssize_t off = 0; off < n;) {
      ssize_t w = write(dst.get(), buf + off, static_cast<size_t>(n - off));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return Win32ErrorFromErrno(errno);
      off += w;
    }
  }
  // The times are set after the last write, since each write moves the modification time to the
  // present.
  struct timespec times[2] = {srcStat.st_atim, srcStat.st_mtim};
  futimens(dst.get(), times);
  return ERROR_SUCCESS;
}

BOOL CopyHost(const std::string& from, const std::string& to, bool failIfExists) {
  if (from.empty() || to.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  Fd src(open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (src.get() < 0) {
    SetLastErrorForPath(errno, from);
    return FALSE;
  }
  struct stat srcStat;
  if (fstat(src.get(), &srcStat) != 0) return Fail(Win32ErrorFromErrno(errno));
  // Opening a folder with O_RDONLY succeeds on the host, so folders must be turned away here.
  if (S_ISDIR(srcStat.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  auto& shares = ShareRegistry::Instance();
  if (!shares.Allows({srcStat.st_dev, srcStat.st_ino}, GENERIC_READ, kShareAll))
    return Fail(ERROR_SHARING_VIOLATION);

  struct stat dstStat;
  if (stat(to.c_str(), &dstStat) == 0) {
    if (failIfExists) return Fail(ERROR_FILE_EXISTS);
    if (S_ISDIR(dstStat.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    FileKey dstKey{dstStat.st_dev, dstStat.st_ino};
    // A copy onto itself would truncate the source.
    if (dstKey == FileKey{srcStat.st_dev, srcStat.st_ino}) return Fail(ERROR_SHARING_VIOLATION);
    // Unlike the source, the target is requested with no sharing at all, because its old contents
    // are about to be truncated.
    if (!shares.Allows(dstKey, GENERIC_WRITE, 0)) return Fail(ERROR_SHARING_VIOLATION);
  }
  DWORD err = CopyContents(src.get(), srcStat, to, failIfExists);
  if (err != ERROR_SUCCESS) {
    // Leave no half-written copy behind (but never remove a file that was
    // there before and was not touched).
    if (err != ERROR_FILE_EXISTS && err != ERROR_PATH_NOT_FOUND && err != ERROR_ACCESS_DENIED)
      unlink(to.c_str());
    return Fail(err);
  }
  return TRUE;
}

BOOL MoveHost(const std::string& from, const std::string& to, DWORD flags) {
  if (from.empty() || to.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) return Fail(ERROR_NOT_SUPPORTED);
  struct stat srcStat;
  // lstat looks at a symbolic link itself, matching rename, which moves the link and not what it
  // points to.
  if (lstat(from.c_str(), &srcStat) != 0) {
    SetLastErrorForPath(errno, from);
    return FALSE;
  }
  auto& shares = ShareRegistry::Instance();
  if (!shares.Allows({srcStat.st_dev, srcStat.st_ino}, kDeleteAccess, kShareAll))
    return Fail(ERROR_SHARING_VIOLATION);

  struct stat dstStat;
  bool sameFile = false;
  if (lstat(to.c_str(), &dstStat) == 0) {
    // A file moved onto its own name, or onto another hard link to it, skips the replace checks
    // and needs no MOVEFILE_REPLACE_EXISTING.
    sameFile = dstStat.st_dev == srcStat.st_dev && dstStat.st_ino == srcStat.st_ino;
    if (!sameFile) {
      // rename replaces an existing file without asking, so this refusal has to come before it.
      if (!(flags & MOVEFILE_REPLACE_EXISTING)) return Fail(ERROR_ALREADY_EXISTS);
      if (S_ISDIR(dstStat.st_mode) || S_ISDIR(srcStat.st_mode)) return Fail(ERROR_ACCESS_DENIED);
      if (!shares.Allows({dstStat.st_dev, dstStat.st_ino}, kDeleteAccess, kShareAll))
        return Fail(ERROR_SHARING_VIOLATION);
    }
  }
  if (rename(from.c_str(), to.c_str()) == 0) return TRUE;
  int err = errno;
  // Only a non-folder whose caller allowed copying takes this way; otherwise EXDEV is reported as
  // an error below.
  if (err == EXDEV && !S_ISDIR(srcStat.st_mode) && (flags & MOVEFILE_COPY_ALLOWED)) {
    // Whether an existing target may be replaced was settled above, so the copy may overwrite. The
    // source is unlinked only once the copy has succeeded, and CopyHost has already set the last
    // error if it fails.
    if (!CopyHost(from, to, false)) return FALSE;
    if (unlink(from.c_str()) != 0) {
      SetLastErrorFromErrno();
      return FALSE;
    }
    return TRUE;
  }
  if (err == ENOENT) return Fail(ERROR_PATH_NOT_FOUND);  // the target folder is missing
  return Fail(Win32ErrorFromErrno(err));
}

BOOL Invalid() { return Fail(ERROR_INVALID_PARAMETER); }

}  // namespace
}  // namespace fs
}  // namespace w32

extern "C" {

BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
  if (!from || !to) return w32::fs::Invalid();
  return w32::fs::MoveHost(w32::fs::HostPathOf(from), w32::fs::HostPathOf(to), flags);
}
BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
  if (!from || !to) return w32::fs::Invalid();
  return w32::fs::MoveHost(w32::fs::HostPathOf(from), w32::fs::HostPathOf(to), flags);
}
// MoveFile moves a file to another volume by copying it.
BOOL MoveFileA(LPCSTR from, LPCSTR to) { return MoveFileExA(from, to, MOVEFILE_COPY_ALLOWED); }
BOOL MoveFileW(LPCWSTR from, LPCWSTR to) { return MoveFileExW(from, to, MOVEFILE_COPY_ALLOWED); }

BOOL CopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists) {
  if (!from || !to) return w32::fs::Invalid();
  return w32::fs::CopyHost(w32::fs::HostPathOf(from), w32::fs::HostPathOf(to), failIfExists != FALSE);
}
BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists) {
  if (!from || !to) return w32::fs::Invalid();
  return w32::fs::CopyHost(w32::fs::HostPathOf(from), w32::fs::HostPathOf(to), failIfExists != FALSE);
}

}  // extern "C"
