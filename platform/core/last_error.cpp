// Thread-local last error and the errno-to-Windows table.
#include <w32/error.h>

#include <cerrno>

namespace {
// Each thread starts at ERROR_SUCCESS and sees only the codes it set itself.
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

extern "C" {
DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD code) { t_lastError = code; }
}

namespace w32 {

// Only 0 maps to ERROR_SUCCESS; an errno without a case becomes ERROR_GEN_FAILURE, so a failure
// cannot read as success. Callers that know more about the operation adjust the result themselves,
// as CreateDirectoryHost does for ENOENT.
DWORD Win32ErrorFromErrno(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    // File creation wants another code for this errno, so CreateFileHost handles EEXIST before it
    // gets here, and RemoveDirectoryHost does the same for a folder that is not empty.
    case EEXIST: return ERROR_ALREADY_EXISTS;
    // Windows refuses a plain open of a folder with access denied, and CreateFileHost gives the
    // same code when the open itself succeeded.
    case EISDIR: return ERROR_ACCESS_DENIED;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOSPC: return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EBUSY: return ERROR_BUSY;
    // The host refuses to write to a program that is running, which Windows callers know as a
    // sharing violation.
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case EIO: return ERROR_GEN_FAILURE;
    case ENODEV:
    case ENXIO: return ERROR_DEVICE_NOT_CONNECTED;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    case ECONNREFUSED: return ERROR_CONNECTION_REFUSED;
    case ECONNABORTED:
    case ECONNRESET: return ERROR_CONNECTION_ABORTED;
    case ENETUNREACH: return ERROR_NETWORK_UNREACHABLE;
    case EHOSTUNREACH: return ERROR_HOST_UNREACHABLE;
    case ENOSYS:
    // On Linux ENOTSUP equals EOPNOTSUPP, so adding a case for it would be a duplicate label and
    // fail to compile. The same holds for EWOULDBLOCK and EAGAIN.
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    case ELOOP: return ERROR_BAD_PATHNAME;
    case EAGAIN: return ERROR_BUSY;
    case EILSEQ: return ERROR_NO_UNICODE_TRANSLATION;
    case E2BIG: return ERROR_INSUFFICIENT_BUFFER;
    default: return ERROR_GEN_FAILURE;
  }
}

// Returns the Winsock code without storing it; the caller must record it. Some errno values differ
// from the table above: EAGAIN is ERROR_BUSY there but 10035 here.
int WsaErrorFromErrno(int err) {
  switch (err) {
    case 0: return 0;
    case EINTR: return 10004;         // WSAEINTR
    case EBADF: return 10009;         // WSAEBADF
    case EACCES:
    case EPERM: return 10013;         // WSAEACCES
    case EFAULT: return 10014;        // WSAEFAULT
    case EINVAL: return 10022;        // WSAEINVAL
    case EMFILE:
    case ENFILE: return 10024;        // WSAEMFILE
    // Windows reports a pending non-blocking connect as WSAEWOULDBLOCK;
    // its WSAEINPROGRESS means a blocking call is already running.
    case EAGAIN:
    case EINPROGRESS: return 10035;   // WSAEWOULDBLOCK
    case EALREADY: return 10037;      // WSAEALREADY
    case ENOTSOCK: return 10038;      // WSAENOTSOCK
    case EDESTADDRREQ: return 10039;  // WSAEDESTADDRREQ
    case EMSGSIZE: return 10040;      // WSAEMSGSIZE
    case EPROTOTYPE: return 10041;    // WSAEPROTOTYPE
    case ENOPROTOOPT: return 10042;   // WSAENOPROTOOPT
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;    // WSAEOPNOTSUPP
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;    // WSAEADDRINUSE
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED:
    // Winsock has no broken-pipe code, so writing to a closed connection is reported as an aborted
    // one.
    case EPIPE: return 10053;         // WSAECONNABORTED
    case ECONNRESET: return 10054;    // WSAECONNRESET
    case ENOBUFS:
    case ENOMEM: return 10055;        // WSAENOBUFS
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;      // WSAENOTCONN
    case ESHUTDOWN: return 10058;     // WSAESHUTDOWN
    case ETIMEDOUT: return 10060;     // WSAETIMEDOUT
    case ECONNREFUSED: return 10061;  // WSAECONNREFUSED
    case ELOOP: return 10062;
    case ENAMETOOLONG: return 10063;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;  // WSAEHOSTUNREACH
    default: return 10107;            // WSASYSCALLFAILURE
  }
}

// Stores the code and also returns it, so a caller can pass it on without reading it back.
DWORD SetLastErrorFromErrno(int err) {
  DWORD code = Win32ErrorFromErrno(err);
  SetLastError(code);
  return code;
}

// Call this straight after the failing call, because any library call in between may change errno.
DWORD SetLastErrorFromErrno() { return SetLastErrorFromErrno(errno); }

}  // namespace w32
