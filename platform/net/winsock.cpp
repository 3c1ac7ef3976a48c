// Winsock over BSD sockets: start-up bookkeeping, the Winsock-only calls and
// the Winsock-shaped forms of the shared calls.
#include <w32/error.h>
#include <w32/net.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <initializer_list>

namespace {

// Successful WSAStartup calls not yet matched by WSACleanup, for the whole process. Socket calls
// are refused while it is 0.
std::atomic<int> g_startups{0};

// What WSASetLastError stored, with the errno of that moment: while errno is
// unchanged the stored number answers, so codes without an errno
// (WSANOTINITIALISED) survive, and a later failing host call still shows.
struct WsaError {
  // Tells a stored code from none: in a new thread errno and errnoAtSet can both be 0, which would
  // otherwise count as a match.
  bool set = false;
  int code = 0;
  int errnoAtSet = 0;
};
thread_local WsaError t_wsa;

// Returns SOCKET_ERROR so that int calls can fail in one statement. Calls that return a SOCKET
// ignore it and give INVALID_SOCKET.
int FailWith(int code) {
  WSASetLastError(code);
  return SOCKET_ERROR;
}

// Must run before another library call can change errno.
int FailFromErrno() { return FailWith(w32::WsaErrorFromErrno(errno)); }

bool Started() { return g_startups.load() > 0; }

// Narrowing a large value could hit a live descriptor by chance. It becomes -1 instead, which
// IsSocket refuses, so INVALID_SOCKET ends as WSAENOTSOCK.
int Fd(SOCKET s) { return s > static_cast<SOCKET>(INT32_MAX) ? -1 : static_cast<int>(s); }

// Files and pipes share the descriptor space with sockets, so an open descriptor alone is not
// enough.
bool IsSocket(int fd) {
  struct stat st;
  return fd >= 0 && fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

bool IsBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && !(flags & O_NONBLOCK);
}

// Common entry check of the socket calls: started, and a real socket.
bool Enter(SOCKET s, int* fd) {
  // Checked first, so that before WSAStartup even a bad socket reports WSANOTINITIALISED. *fd is
  // for use only when Enter returns true.
  if (!Started()) {
    FailWith(WSANOTINITIALISED);
    return false;
  }
  *fd = Fd(s);
  if (!IsSocket(*fd)) {
    FailWith(WSAENOTSOCK);
    return false;
  }
  return true;
}

// A blocking call that ran out of its SO_RCVTIMEO/SO_SNDTIMEO time reports
// EAGAIN here and WSAETIMEDOUT on Windows.
int FailIo(int fd) {
  // On a non-blocking socket the same errno only means that the call would have to wait, so it
  // takes the ordinary mapping.
  if ((errno == EAGAIN || errno == EWOULDBLOCK) && IsBlocking(fd)) return FailWith(WSAETIMEDOUT);
  return FailFromErrno();
}

}  // namespace

extern "C" {

int WSAStartup(WORD versionRequested, LPWSADATA data) {
  // Failures are returned directly and not stored for WSAGetLastError, and they leave g_startups
  // alone.
  if (!data) return WSAEFAULT;
  // The major version is in the low byte, so 0x0202 is 2.2 and 0x0002 is 2.0.
  BYTE major = LOBYTE(versionRequested);
  BYTE minor = HIBYTE(versionRequested);
  if (major == 0) return WSAVERNOTSUPPORTED;
  std::memset(data, 0, sizeof(*data));
  // A request above 2.2 is lowered to it: 3.0 gives 2.2, while 1.1 stays 1.1.
  if (major > 2 || (major == 2 && minor > 2)) {
    major = 2;
    minor = 2;
  }
  data->wVersion = MAKEWORD(major, minor);
  data->wHighVersion = MAKEWORD(2, 2);
  std::strcpy(data->szDescription, "WinSock 2.0");
  std::strcpy(data->szSystemStatus, "Running");
  ++g_startups;
  return 0;
}

int WSACleanup() {
  int n = g_startups.load();
  // A failed exchange reloads n, so the count cannot drop below zero. If two threads race at 1,
  // one brings it to 0 and the other sees 0 and fails.
  while (n > 0 && !g_startups.compare_exchange_weak(n, n - 1)) {
  }
  if (n <= 0) return FailWith(WSANOTINITIALISED);
  return 0;
}

int WSAGetLastError() {
  // An errno that has changed since the code was stored points to a later host failure, which then
  // takes precedence.
  if (t_wsa.set && errno == t_wsa.errnoAtSet) return t_wsa.code;
  return w32::WsaErrorFromErrno(errno);
}

void WSASetLastError(int error) {
  t_wsa.set = true;
  t_wsa.code = error;
  t_wsa.errnoAtSet = errno;
  // Keeps GetLastError in step, since Windows programs may read a socket error through either
  // call.
  SetLastError(static_cast<DWORD>(error));
}

int closesocket(SOCKET s) {
  int fd;
  if (!Enter(s, &fd)) return SOCKET_ERROR;
  // Linux has already released the descriptor when close reports EINTR. A retry could close one
  // that another thread has just been given, so this counts as success.
  if (::close(fd) != 0 && errno != EINTR) return FailFromErrno();
  return 0;
}

int ioctlsocket(SOCKET s, long cmd, u_long* argp) {
  int fd;
  if (!Enter(s, &fd)) return SOCKET_ERROR;
  if (!argp) return FailWith(WSAEFAULT);
  if (cmd == static_cast<long>(FIONBIO)) {
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return FailFromErrno();
    // The flags are read first so that only O_NONBLOCK changes. A non-zero *argp makes the socket
    // non-blocking, zero makes it blocking.
    flags = *argp ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    if (fcntl(fd, F_SETFL, flags) != 0) return FailFromErrno();
    return 0;
  }
  if (cmd == static_cast<long>(FIONREAD)) {
    int n = 0;
    if (::ioctl(fd, FIONREAD, &n) != 0) return FailFromErrno();
    *argp = static_cast<u_long>(n);
    return 0;
  }
  return FailWith(WSAEINVAL);
}

}  // extern "C"

namespace w32 {
namespace winsock {

SOCKET socket(int af, int type, int protocol) {
  if (!Started()) {
    FailWith(WSANOTINITIALISED);
    return INVALID_SOCKET;
  }
  // Windows sockets are not inherited by child processes.
  int fd = ::socket(af, type | SOCK_CLOEXEC, protocol);
  if (fd < 0) {
    FailFromErrno();
    return INVALID_SOCKET;
  }
  return static_cast<SOCKET>(fd);
}

int connect(SOCKET s, const sockaddr* name, int nameLength) {
  int fd;
  if (!Enter(s, &fd)) return SOCKET_ERROR;
  if (!name || nameLength <= 0) return FailWith(WSAEFAULT);
  if (::connect(fd, name, static_cast<socklen_t>(nameLength)) == 0) return 0;
  if (errno != EINTR) return FailFromErrno();
  // An interrupted blocking connect goes on in the background; Winsock
  // callers expect the call to end with its outcome.
  pollfd p{fd, POLLOUT, 0};
  // The socket becomes writable once the attempt has settled, in success or failure, so SO_ERROR
  // must be read next to tell which.
  while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
  }
  int err = 0;
  socklen_t len = sizeof(err);
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return FailFromErrno();
  if (err != 0) return FailWith(w32::WsaErrorFromErrno(err));
  return 0;
}

int bind(SOCKET s, const sockaddr* name, int nameLength) {
  int fd;
  if (!Enter(s, &fd)) return SOCKET_ERROR;
  if (!name || nameLength <= 0) return FailWith(WSAEFAULT);
  if (::bind(fd, name, static_cast<socklen_t>(nameLength)) != 0) return FailFromErrno();
  return 0;
}

int listen(SOCKET s, int backlog) {
  int fd;
  if (!Enter(s, &fd)) return SOCKET_ERROR;
  if (::listen(fd, backlog) != 0) return FailFromErrno();
  return 0;
}

SOCKET accept(SOCKET s, sockaddr* address, int* addressLength) {
  int fd;
  if (!Enter(s, &fd)) return INVALID_SOCKET;
  socklen_t len = addressLength ? static_cast<socklen_t>(*addressLength) : 0;
  int c;
  do {
    // The length pointer goes along only with an address buffer. SOCK_CLOEXEC keeps the accepted
    // socket from child processes, as socket() does for new ones.
    c = ::accept4(fd, address, address ? &len : nullptr, SOCK_CLOEXEC);
  } while (c < 0 && errno == EINTR);
  if (c < 0) {
    FailIo(fd);
    return INVALID_SOCKET;
  }
  // This is the full address size, which can exceed the buffer's when the address was cut short.
  if (addressLength) *addressLength = static_cast<int>(len);
  return static_cast<SOCKET>(c);
}

int send(SOCKET s, const char* buffer, int length, int flags) {
  int fd;
  if (!Enter(s, &fd)) return SOCKET_ERROR;
  if (length < 0 || (!buffer && length > 0)) return FailWith(WSAEFAULT);
  // A blocking Winsock send hands over every byte before it returns.
  const bool blocking = IsBlocking(fd);
  int done = 0;
  // A zero length still has to reach the host once, since it can send an empty datagram; the break
  // below then ends the loop.
  while (done < length || length == 0) {
    // Without MSG_NOSIGNAL, writing to a connection closed by the peer would raise SIGPIPE and
    // could end the process.
    ssize_t n = ::send(fd, buffer + done, static_cast<size_t>(length - done), flags | MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      // A timeout after part of the data went out reports that part: 600 of 1000 bytes give 600.
      // With nothing sent, FailIo reports WSAETIMEDOUT.
      if (done > 0 && blocking && errno == EAGAIN) return done;
      return FailIo(fd);
    }
    done += static_cast<int>(n);
    // A non-blocking socket returns after one successful send, even a partial one, and the caller
    // sends the rest.
    if (!blocking || length == 0) break;
  }
  return done;
}

int recv(SOCKET s, char* buffer, int length, int flags) {
  int fd;
  if (!Enter(s, &fd)) return SOCKET_ERROR;
  if (length < 0 || (!buffer && length > 0)) return FailWith(WSAEFAULT);
  ssize_t n;
  do {
    n = ::recv(fd, buffer, static_cast<size_t>(length), flags);
  } while (n < 0 && errno == EINTR);
  // A result of 0 is not an error; on a stream it means that the peer has finished sending.
  if (n < 0) return FailIo(fd);
  return static_cast<int>(n);
}

int shutdown(SOCKET s, int how) {
  int fd;
  if (!Enter(s, &fd)) return SOCKET_ERROR;
  // An unknown value turns into -1 and is refused before the host is called.
  int h = how == SD_RECEIVE ? SHUT_RD : how == SD_SEND ? SHUT_WR : how == SD_BOTH ? SHUT_RDWR : -1;
  if (h < 0) return FailWith(WSAEINVAL);
  if (::shutdown(fd, h) != 0) return FailFromErrno();
  return 0;
}

int setsockopt(SOCKET s, int level, int name, const char* value, int length) {
  int fd;
  if (!Enter(s, &fd)) return SOCKET_ERROR;
  if (!value || length <= 0) return FailWith(WSAEFAULT);
  int rc;
  if (level == SOL_SOCKET && (name == SO_RCVTIMEO || name == SO_SNDTIMEO)) {
    if (length < static_cast<int>(sizeof(DWORD))) return FailWith(WSAEFAULT);
    DWORD ms;
    std::memcpy(&ms, value, sizeof(ms));
    // Winsock gives the timeout as a DWORD of milliseconds: 1500 becomes 1 s and 500000 us. 0
    // stays 0, which means no timeout on both sides.
    timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
    rc = ::setsockopt(fd, level, name, &tv, sizeof(tv));
  } else if (level == SOL_SOCKET && name == SO_LINGER && length == 4) {
    // Winsock's linger is two u_shorts.
    unsigned short w[2];
    std::memcpy(w, value, sizeof(w));
    // The length of 4 picks out the Winsock form; a host linger of two ints is longer and takes
    // the last branch unchanged.
    linger l{w[0], w[1]};
    rc = ::setsockopt(fd, level, name, &l, sizeof(l));
  } else if (length < static_cast<int>(sizeof(int))) {
    // Winsock takes a one-byte BOOL where BSD wants an int.
    int v = 0;
    // Filling from the first byte of a zeroed int keeps the value on a little-endian host: a byte
    // of 1 gives 1.
    std::memcpy(&v, value, static_cast<size_t>(length));
    rc = ::setsockopt(fd, level, name, &v, sizeof(v));
  } else {
    rc = ::setsockopt(fd, level, name, value, static_cast<socklen_t>(length));
  }
  if (rc != 0) return FailFromErrno();
  return 0;
}

int getsockopt(SOCKET s, int level, int name, char* value, int* length) {
  int fd;
  if (!Enter(s, &fd)) return SOCKET_ERROR;
  if (!value || !length || *length <= 0) return FailWith(WSAEFAULT);
  if (level == SOL_SOCKET && (name == SO_RCVTIMEO || name == SO_SNDTIMEO)) {
    if (*length < static_cast<int>(sizeof(DWORD))) return FailWith(WSAEFAULT);
    timeval tv{};
    socklen_t len = sizeof(tv);
    if (::getsockopt(fd, level, name, &tv, &len) != 0) return FailFromErrno();
    // The reverse of setsockopt's conversion: 1 s and 500000 us give 1500.
    DWORD ms = static_cast<DWORD>(tv.tv_sec * 1000 + tv.tv_usec / 1000);
    std::memcpy(value, &ms, sizeof(ms));
    *length = sizeof(ms);
    return 0;
  }
  socklen_t len = static_cast<socklen_t>(*length);
  if (::getsockopt(fd, level, name, value, &len) != 0) return FailFromErrno();
  if (level == SOL_SOCKET && name == SO_ERROR && len == sizeof(int)) {
    int err;
    std::memcpy(&err, value, sizeof(err));
    // The pending error is a host errno, while callers compare it with WSA codes.
    err = w32::WsaErrorFromErrno(err);
    std::memcpy(value, &err, sizeof(err));
  }
  *length = static_cast<int>(len);
  return 0;
}

int select(int, fd_set* readSet, fd_set* writeSet, fd_set* exceptSet, const timeval* timeout) {
  if (!Started()) return FailWith(WSANOTINITIALISED);
  int nfds = 0;
  for (fd_set* set : {readSet, writeSet, exceptSet}) {
    if (!set) continue;
    for (int fd = 0; fd < FD_SETSIZE; ++fd)
      if (FD_ISSET(fd, set)) nfds = fd + 1;
  }
  if (nfds == 0) return FailWith(WSAEINVAL);  // Winsock refuses empty sets
  using Clock = std::chrono::steady_clock;
  const bool bounded = timeout != nullptr;
  Clock::time_point deadline;
  if (bounded)
    deadline = Clock::now() + std::chrono::seconds(timeout->tv_sec) +
               std::chrono::microseconds(timeout->tv_usec);
  // The host select overwrites the sets, so copies are kept to restore them before a retry after
  // EINTR.
  fd_set r0, w0, e0;
  if (readSet) r0 = *readSet;
  if (writeSet) w0 = *writeSet;
  if (exceptSet) e0 = *exceptSet;
  for (;;) {
    timeval left{};
    if (bounded) {
      auto us = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
      // A deadline already passed would give a negative time, which select rejects; zero makes it
      // poll once.
      if (us.count() < 0) us = std::chrono::microseconds(0);
      // Worked out again on each pass, so interruptions do not lengthen the wait: 2250000 us left
      // give 2 s and 250000 us.
      left.tv_sec = static_cast<time_t>(us.count() / 1000000);
      left.tv_usec = static_cast<suseconds_t>(us.count() % 1000000);
    }
    int n = ::select(nfds, readSet, writeSet, exceptSet, bounded ? &left : nullptr);
    if (n >= 0) return n;
    if (errno != EINTR) return FailFromErrno();
    if (readSet) *readSet = r0;
    if (writeSet) *writeSet = w0;
    if (exceptSet) *exceptSet = e0;
  }
}

int getsockname(SOCKET s, sockaddr* name, int* nameLength) {
  int fd;
  if (!Enter(s, &fd)) return SOCKET_ERROR;
  if (!name || !nameLength || *nameLength <= 0) return FailWith(WSAEFAULT);
  // Goes in as the buffer size and comes back as the address's full size, which may be larger if
  // it did not fit.
  socklen_t len = static_cast<socklen_t>(*nameLength);
  if (::getsockname(fd, name, &len) != 0) return FailFromErrno();
  *nameLength = static_cast<int>(len);
  return 0;
}

}  // namespace winsock
}  // namespace w32
