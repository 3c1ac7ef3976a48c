// kernel32 ReadFile, WriteFile, file pointer, size, end of file, flush,
// type and times.
#include <w32/error.h>
#include <w32/fs.h>

#include "fs/file_object.h"
#include "fs/fs_util.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace w32 {
namespace fs {
namespace {

// Accepts file handles only: another kind of IoObject fails with ERROR_INVALID_HANDLE. The shared
// pointer keeps the object and its descriptor alive for the caller even if the handle is closed
// meanwhile.
std::shared_ptr<FileObject> FileOf(HANDLE h) {
  auto file = LookupHandleAs<FileObject>(h);
  if (!file) SetLastError(ERROR_INVALID_HANDLE);
  return file;
}

// Works out the absolute target before moving, so a position before the start is told apart from
// other failures and leaves the pointer where it was. In a 100-byte file, FILE_END with -120 gives
// -20 and ERROR_NEGATIVE_SEEK. A target past the end is not refused here.
bool Seek(HANDLE h, int64_t distance, DWORD method, int64_t* newPos) {
  auto file = FileOf(h);
  if (!file) return false;
  int whence;
  switch (method) {
    case FILE_BEGIN: whence = SEEK_SET; break;
    case FILE_CURRENT: whence = SEEK_CUR; break;
    case FILE_END: whence = SEEK_END; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return false;
  }
  off_t base = 0;
  if (whence == SEEK_CUR) base = lseek(file->fd(), 0, SEEK_CUR);
  if (whence == SEEK_END) {
    struct stat st;
    base = fstat(file->fd(), &st) == 0 ? st.st_size : -1;
  }
  // A base of -1 marks failure of either lseek or fstat, and errno still belongs to that call.
  if (base < 0) {
    SetLastErrorFromErrno();
    return false;
  }
  int64_t target = static_cast<int64_t>(base) + distance;
  if (target < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return false;
  }
  off_t pos = lseek(file->fd(), static_cast<off_t>(target), SEEK_SET);
  if (pos < 0) {
    SetLastErrorFromErrno();
    return false;
  }
  *newPos = pos;
  return true;
}

bool FileSize(HANDLE h, int64_t* size) {
  auto file = FileOf(h);
  if (!file) return false;
  struct stat st;
  if (fstat(file->fd(), &st) != 0) {
    SetLastErrorFromErrno();
    return false;
  }
  *size = st.st_size;
  return true;
}

// The checks and result of ReadFile and WriteFile around `move`, which moves
// the bytes on the object and gives the count it moved through `done`.
template <class Move>
BOOL Transfer(HANDLE h, const void* buffer, DWORD count, LPDWORD transferred,
              LPOVERLAPPED overlapped, Move move) {
  DWORD done = 0;
  // Cleared before the checks, so a call refused by one of them reports zero bytes.
  if (transferred) *transferred = 0;
  if (!transferred && !overlapped) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto object = LookupHandleAs<IoObject>(h);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A null buffer is accepted when the count is zero, as there is nothing to copy.
  if (!buffer && count) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  DWORD err = move(*object, &done);
  // Stored before the error is looked at, so the caller also sees how much was moved when a
  // transfer fails partway.
  if (transferred) *transferred = done;
  if (err != ERROR_SUCCESS) {
    SetLastError(err);
    return FALSE;
  }
  return TRUE;
}

}  // namespace
}  // namespace fs
}  // namespace w32

extern "C" {

BOOL ReadFile(HANDLE h, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped) {
  return w32::fs::Transfer(h, buffer, toRead, read, overlapped,
                           [&](w32::IoObject& object, DWORD* done) {
                             return object.Read(buffer, toRead, done, overlapped);
                           });
}

BOOL WriteFile(HANDLE h, LPCVOID data, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped) {
  return w32::fs::Transfer(h, data, toWrite, written, overlapped,
                           [&](w32::IoObject& object, DWORD* done) {
                             return object.Write(data, toWrite, done, overlapped);
                           });
}

DWORD SetFilePointer(HANDLE h, LONG distance, LONG* distanceHigh, DWORD method) {
  // With a high part, the low part is taken as unsigned so that its sign does not spread over the
  // upper half: high 0 and low -1 mean 4294967295, while high -1 and low -10 mean -10. Without a
  // high part, distance is a plain signed number.
  int64_t dist = distanceHigh
                     ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                            static_cast<uint32_t>(distance))
                     : static_cast<int64_t>(distance);
  int64_t pos = 0;
  if (!w32::fs::Seek(h, dist, method, &pos)) return INVALID_SET_FILE_POINTER;
  if (distanceHigh) {
    *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(pos) >> 32);
  } else if (pos > 0xFFFFFFFFLL) {
    // The position does not fit the one result.
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  DWORD low = static_cast<DWORD>(pos);
  // A result that looks like the failure value is told apart by the last
  // error.
  if (low == INVALID_SET_FILE_POINTER) SetLastError(NO_ERROR);
  return low;
}

BOOL SetFilePointerEx(HANDLE h, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD method) {
  int64_t pos = 0;
  if (!w32::fs::Seek(h, distance.QuadPart, method, &pos)) return FALSE;
  if (newPosition) newPosition->QuadPart = pos;
  return TRUE;
}

DWORD GetFileSize(HANDLE h, LPDWORD sizeHigh) {
  int64_t size = 0;
  if (!w32::fs::FileSize(h, &size)) return INVALID_FILE_SIZE;
  // A file of 5368709120 bytes gives 1 here and 0x40000000 as the result. Without sizeHigh the
  // upper half is dropped.
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(static_cast<uint64_t>(size) >> 32);
  DWORD low = static_cast<DWORD>(size);
  // A size of 4294967295 has the same low half as the failure value; the cleared last error marks
  // it as a real size.
  if (low == INVALID_FILE_SIZE) SetLastError(NO_ERROR);
  return low;
}

BOOL GetFileSizeEx(HANDLE h, LARGE_INTEGER* size) {
  int64_t s = 0;
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!w32::fs::FileSize(h, &s)) return FALSE;
  size->QuadPart = s;
  return TRUE;
}

BOOL SetEndOfFile(HANDLE h) {
  auto file = w32::fs::FileOf(h);
  if (!file) return FALSE;
  if (!file->CanWrite()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The file is made to end at the current position, so the caller seeks first. ftruncate can also
  // lengthen the file, in which case the added part reads as zeros, and it does not move the
  // position.
  off_t pos = lseek(file->fd(), 0, SEEK_CUR);
  if (pos < 0 || ftruncate(file->fd(), pos) != 0) {
    w32::SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE h) {
  // Looks for IoObject rather than FileObject, so other kinds of I/O handle can be flushed through
  // their own Flush.
  auto object = w32::LookupHandleAs<w32::IoObject>(h);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DWORD err = object->Flush();
  if (err != ERROR_SUCCESS) {
    SetLastError(err);
    return FALSE;
  }
  return TRUE;
}

DWORD GetFileType(HANDLE h) {
  auto object = w32::LookupHandleAs<w32::IoObject>(h);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FILE_TYPE_UNKNOWN;
  }
  // FILE_TYPE_UNKNOWN can also be the answer for a valid handle, so the last error is cleared to
  // tell that case from a bad handle.
  SetLastError(NO_ERROR);
  return object->FileType();
}

BOOL GetFileTime(HANDLE h, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
  auto file = w32::fs::FileOf(h);
  if (!file) return FALSE;
  struct stat st;
  if (fstat(file->fd(), &st) != 0) {
    w32::SetLastErrorFromErrno();
    return FALSE;
  }
  // Each result pointer may be null on its own. The creation time is derived from the other times,
  // as CreationTimeOf shows.
  if (creation) *creation = w32::fs::CreationTimeOf(st);
  if (lastAccess) *lastAccess = w32::fs::FileTimeOf(st.st_atim);
  if (lastWrite) *lastWrite = w32::fs::FileTimeOf(st.st_mtim);
  return TRUE;
}

}  // extern "C"
