/*
 * Carries out reads, writes and flushes on a file descriptor that the object owns until its
 * destructor closes it. Read and Write first check the access rights kept from opening, then move
 * to the OVERLAPPED offset if there is one, and loop until the count is met, an error occurs or,
 * for reads, the file ends. The position lives in the descriptor, so it carries over from one call
 * to the next. Errors are returned as Win32 codes, leaving it to the caller to set the last error.
 */
#include "fs/file_object.h"

#include <w32/error.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace w32 {
namespace fs {
namespace {

// Moves to the position an OVERLAPPED names; a synchronous handle then
// continues from there, as on Windows.
DWORD SeekTo(int fd, const OVERLAPPED* overlapped) {
  if (!overlapped) return ERROR_SUCCESS;
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // OffsetHigh 1 with Offset 0 gives 4294967296.
  off_t pos = static_cast<off_t>((static_cast<uint64_t>(overlapped->OffsetHigh) << 32) | overlapped->Offset);
  if (lseek(fd, pos, SEEK_SET) < 0) return Win32ErrorFromErrno(errno);
  return ERROR_SUCCESS;
}

void Complete(OVERLAPPED* overlapped, DWORD done) {
  if (!overlapped) return;
  overlapped->Internal = 0;
  overlapped->InternalHigh = done;
}

}  // namespace

FileObject::FileObject(int fd, FileKey key, DWORD access, DWORD flags, std::string hostPath)
    : fd_(fd), key_(key), access_(access), flags_(flags), hostPath_(std::move(hostPath)) {}

FileObject::~FileObject() {
  close(fd_);
  ShareRegistry::Instance().Remove(key_, this);
}

void FileObject::OnLastHandleClosed() {
  // The name goes while the descriptor is still open, which POSIX allows; the data lives on until
  // the last descriptor is closed.
  if (flags_ & FILE_FLAG_DELETE_ON_CLOSE) unlink(hostPath_.c_str());
}

bool FileObject::CanRead() const {
  return access_ & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA);
}

bool FileObject::CanWrite() const {
  return access_ & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA);
}

DWORD FileObject::Read(void* buffer, DWORD size, DWORD* done, OVERLAPPED* overlapped) {
  *done = 0;
  if (!CanRead()) return ERROR_ACCESS_DENIED;
  if (DWORD err = SeekTo(fd_, overlapped)) return err;
  auto* p = static_cast<char*>(buffer);
  while (*done < size) {
    ssize_t n = read(fd_, p + *done, size - *done);
    if (n < 0) {
      // A signal arrived before any byte was moved, so the same request is repeated.
      if (errno == EINTR) continue;
      return Win32ErrorFromErrno(errno);
    }
    if (n == 0) break;  // end of file: success with fewer bytes
    *done += static_cast<DWORD>(n);
  }
  // Reached only on success or end of file. After an error the OVERLAPPED result fields are not
  // written, though *done keeps the bytes already read.
  Complete(overlapped, *done);
  return ERROR_SUCCESS;
}

DWORD FileObject::Write(const void* data, DWORD size, DWORD* done, OVERLAPPED* overlapped) {
  *done = 0;
  if (!CanWrite()) return ERROR_ACCESS_DENIED;
  if (DWORD err = SeekTo(fd_, overlapped)) return err;
  const auto* p = static_cast<const char*>(data);
  while (*done < size) {
    ssize_t n = write(fd_, p + *done, size - *done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Win32ErrorFromErrno(errno);
    }
    *done += static_cast<DWORD>(n);
  }
  Complete(overlapped, *done);
  return ERROR_SUCCESS;
}

DWORD FileObject::Flush() {
  if (!CanWrite()) return ERROR_ACCESS_DENIED;
  // fsync gives EINVAL for descriptors that cannot be synced, such as pipes, and that counts as
  // success.
  if (fsync(fd_) != 0 && errno != EINVAL) return Win32ErrorFromErrno(errno);
  return ERROR_SUCCESS;
}

DWORD FileObject::FileType() const {
  struct stat st;
  if (fstat(fd_, &st) != 0) return FILE_TYPE_UNKNOWN;
  if (S_ISCHR(st.st_mode)) return FILE_TYPE_CHAR;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return FILE_TYPE_PIPE;
  return FILE_TYPE_DISK;
}

}  // namespace fs
}  // namespace w32
