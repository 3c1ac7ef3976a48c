// Serial ports over termios; ReadFile and WriteFile time-outs emulated with
// poll by the Windows rules.
#include "serial/serial_port.h"

#include "serial/line_speed.h"

#include <w32/error.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace w32 {
namespace serial {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline` for poll, or -1 for no deadline.
int MillisLeft(bool bounded, Clock::time_point deadline) {
  if (!bounded) return -1;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // A passed deadline gives 0, so poll returns at once and never gets a negative number, which
  // would mean no limit. The cap, about 12 days, keeps the value inside an int.
  return left < 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

DWORD OpenError(int err) {
  // A port held by another open is refused as Windows does.
  if (err == EBUSY || err == EWOULDBLOCK) return ERROR_ACCESS_DENIED;
  if (err == ENOENT || err == ENXIO || err == ENODEV) return ERROR_FILE_NOT_FOUND;
  return Win32ErrorFromErrno(err);
}

// Modem-line calls that a pty does not have are skipped.
bool ModemLinesMissing(int err) { return err == ENOTTY || err == EINVAL; }

}  // namespace

DWORD SerialPort::Open(const std::string& path, std::shared_ptr<IoObject>* object) {
  // O_NONBLOCK keeps open from waiting for a carrier and makes read and write return when they
  // cannot go on, which leaves the waiting to poll and its time-outs. O_NOCTTY stops the port from
  // becoming the controlling terminal.
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return OpenError(errno);
  if (!isatty(fd)) {
    ::close(fd);
    return ERROR_FILE_NOT_FOUND;
  }
  // The two locks cover different rivals: flock refuses others that also take the flock, such as a
  // second SerialPort, while TIOCEXCL makes later plain opens of the tty fail with EBUSY.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0) {
    // Saved first because close may overwrite errno.
    int err = errno;
    ::close(fd);
    return OpenError(err);
  }
  // Comm ports are byte pipes: raw from the start, whatever the tty held.
  termios t{};
  if (tcgetattr(fd, &t) == 0) {
    cfmakeraw(&t);
    // CLOCAL ignores the carrier line and CREAD turns the receiver on. With VMIN and VTIME at 0
    // the tty adds no waiting of its own.
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &t);
  }
  object->reset(new SerialPort(fd));
  return ERROR_SUCCESS;
}

SerialPort::~SerialPort() { CloseDescriptor(); }

void SerialPort::OnLastHandleClosed() { CloseDescriptor(); }

// Reached from both OnLastHandleClosed and the destructor. Setting fd_ to -1 makes the second call
// do nothing; otherwise it could close a descriptor number already reused elsewhere.
void SerialPort::CloseDescriptor() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fd_ < 0) return;
  // The exclusive mark belongs to the tty and not to the descriptor, so it is lifted while the
  // descriptor is still open.
  ioctl(fd_, TIOCNXCL);
  ::close(fd_);  // drops the flock with it
  fd_ = -1;
}

// The lock covers only the copying of the number. A Read waiting in poll therefore does not hold
// up a Write or a SetTimeouts on another thread.
int SerialPort::fd() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fd_;
}

COMMTIMEOUTS SerialPort::timeouts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return timeouts_;
}

void SerialPort::SetTimeouts(const COMMTIMEOUTS& t) {
  std::lock_guard<std::mutex> lock(mutex_);
  timeouts_ = t;
}

DWORD SerialPort::SetQueues(DWORD in, DWORD out) {
  // The kernel's queues are fixed; the sizes only have to be sane.
  if (in == 0 || out == 0) return ERROR_INVALID_PARAMETER;
  return fd() < 0 ? ERROR_INVALID_HANDLE : ERROR_SUCCESS;
}

// Reads what is queued, then polls for more until the buffer is full or a limit runs out. Running
// out of time is a success with a short count in *done, possibly 0.
DWORD SerialPort::Read(void* buffer, DWORD size, DWORD* done, OVERLAPPED*) {
  *done = 0;
  int f = fd();
  if (f < 0) return ERROR_INVALID_HANDLE;
  if (size == 0) return ERROR_SUCCESS;
  const COMMTIMEOUTS t = timeouts();
  auto* out = static_cast<uint8_t*>(buffer);

  // The two special forms: return what is there at once, or wait for the
  // first byte up to the constant and return what is there then.
  bool immediate = t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 &&
                   t.ReadTotalTimeoutConstant == 0;
  bool firstByte = t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == MAXDWORD &&
                   t.ReadTotalTimeoutConstant > 0 && t.ReadTotalTimeoutConstant < MAXDWORD;

  // With both total values at 0 and neither special form, there is no deadline, and the call can
  // wait for its first byte without end.
  bool bounded = immediate || firstByte || t.ReadTotalTimeoutMultiplier || t.ReadTotalTimeoutConstant;
  // A request for 100 bytes with multiplier 2 and constant 50 gets 2 * 100 + 50 = 250 ms. The
  // product is formed in 64 bits so that it cannot wrap.
  uint64_t totalMs = immediate ? 0
                     : firstByte ? t.ReadTotalTimeoutConstant
                                 : uint64_t(t.ReadTotalTimeoutMultiplier) * size + t.ReadTotalTimeoutConstant;
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(totalMs);
  // 0 switches the gap limit off; MAXDWORD is a marker for the special forms and not a length of
  // time.
  DWORD interval = (t.ReadIntervalTimeout == MAXDWORD) ? 0 : t.ReadIntervalTimeout;

  while (*done < size) {
    // Reading comes before any look at the clock, so bytes already queued are delivered even when
    // the total is 0 ms.
    ssize_t n = ::read(f, out + *done, size - *done);
    if (n > 0) {
      *done += static_cast<DWORD>(n);
      if (firstByte || immediate) break;
      continue;
    }
    // An error after some bytes is held back so that they are not lost to the caller. A result of
    // 0 is no error: with VMIN at 0 it can just mean that nothing is queued, and the loop goes on
    // to poll.
    if (n < 0 && errno != EAGAIN && errno != EINTR) return *done ? ERROR_SUCCESS : Win32ErrorFromErrno(errno);
    if (immediate) break;
    int wait = MillisLeft(bounded, deadline);
    // The gap limit counts only once a byte has arrived, and the shorter limit wins: with 400 ms
    // left in total and an interval of 20, poll waits 20.
    if (interval && *done > 0 && (wait < 0 || static_cast<DWORD>(wait) > interval)) wait = static_cast<int>(interval);
    if (bounded && wait == 0) break;
    pollfd p{f, POLLIN, 0};
    int r = poll(&p, 1, wait);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return Win32ErrorFromErrno(errno);
    if (r == 0) break;  // the total or the interval ran out
    if ((p.revents & (POLLHUP | POLLERR)) && !(p.revents & POLLIN)) {
      // The other end of a pty is gone: no byte will come.
      if (bounded) {
        int left = MillisLeft(true, deadline);
        if (left > 0) usleep(std::min(left, 20) * 1000);
        continue;
      }
      return *done ? ERROR_SUCCESS : ERROR_GEN_FAILURE;
    }
  }
  return ERROR_SUCCESS;
}

DWORD SerialPort::Write(const void* data, DWORD size, DWORD* done, OVERLAPPED*) {
  *done = 0;
  int f = fd();
  if (f < 0) return ERROR_INVALID_HANDLE;
  const COMMTIMEOUTS t = timeouts();
  // Both values at 0 mean no limit: the call waits until all bytes are accepted.
  bool bounded = t.WriteTotalTimeoutMultiplier || t.WriteTotalTimeoutConstant;
  Clock::time_point deadline =
      Clock::now() +
      std::chrono::milliseconds(uint64_t(t.WriteTotalTimeoutMultiplier) * size + t.WriteTotalTimeoutConstant);
  auto* in = static_cast<const uint8_t*>(data);
  while (*done < size) {
    ssize_t n = ::write(f, in + *done, size - *done);
    if (n > 0) {
      *done += static_cast<DWORD>(n);
      continue;
    }
    // Unlike Read, an error is returned even after part of the data went out; *done still tells
    // how much.
    if (n < 0 && errno != EAGAIN && errno != EINTR) return Win32ErrorFromErrno(errno);
    int wait = MillisLeft(bounded, deadline);
    if (bounded && wait == 0) break;  // timed out: success with what went out
    pollfd p{f, POLLOUT, 0};
    // Only a time-out ends the loop here. After an interrupted or failed poll the write is tried
    // again and reports any real error itself.
    if (poll(&p, 1, wait) == 0) break;
  }
  return ERROR_SUCCESS;
}

DWORD SerialPort::Flush() {
  int f = fd();
  if (f < 0) return ERROR_INVALID_HANDLE;
  // Waits until the output has been sent; the write time-outs do not limit it.
  return tcdrain(f) == 0 ? ERROR_SUCCESS : Win32ErrorFromErrno(errno);
}

DWORD SerialPort::Purge(DWORD flags) {
  int f = fd();
  if (f < 0) return ERROR_INVALID_HANDLE;
  if (flags & ~(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR)) return ERROR_INVALID_PARAMETER;
  // The abort and clear flags have the same effect here: either one discards the queue of its
  // direction.
  bool rx = flags & (PURGE_RXABORT | PURGE_RXCLEAR);
  bool tx = flags & (PURGE_TXABORT | PURGE_TXCLEAR);
  if (!rx && !tx) return ERROR_SUCCESS;
  int queue = rx && tx ? TCIOFLUSH : rx ? TCIFLUSH : TCOFLUSH;
  return tcflush(f, queue) == 0 ? ERROR_SUCCESS : Win32ErrorFromErrno(errno);
}

// Reads the live tty and not the last DCB set, except for the DTR and RTS modes, which termios
// does not hold. The result is built in a local, so a failure leaves *dcb unchanged.
DWORD SerialPort::GetState(DCB* dcb) {
  int f = fd();
  if (f < 0) return ERROR_INVALID_HANDLE;
  termios t{};
  uint32_t baud = 0;
  if (tcgetattr(f, &t) != 0 || !GetLineSpeed(f, &baud)) return Win32ErrorFromErrno(errno);
  DCB d{};
  d.DCBlength = sizeof(DCB);
  d.BaudRate = baud;
  d.fBinary = 1;
  d.fParity = (t.c_cflag & PARENB) ? 1 : 0;
  d.fOutxCtsFlow = (t.c_cflag & CRTSCTS) ? 1 : 0;
  d.fOutX = (t.c_iflag & IXON) ? 1 : 0;
  d.fInX = (t.c_iflag & IXOFF) ? 1 : 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    d.fDtrControl = dtrControl_;
    // With CRTSCTS on, the driver runs RTS, so the handshake is reported whatever mode was stored.
    d.fRtsControl = (t.c_cflag & CRTSCTS) ? RTS_CONTROL_HANDSHAKE : rtsControl_;
  }
  switch (t.c_cflag & CSIZE) {
    case CS5: d.ByteSize = 5; break;
    case CS6: d.ByteSize = 6; break;
    case CS7: d.ByteSize = 7; break;
    default: d.ByteSize = 8; break;
  }
  if (!(t.c_cflag & PARENB)) d.Parity = NOPARITY;
  else if (t.c_cflag & CMSPAR) d.Parity = (t.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
  else d.Parity = (t.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
  d.StopBits = (t.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
  d.XonChar = static_cast<char>(t.c_cc[VSTART]);
  d.XoffChar = static_cast<char>(t.c_cc[VSTOP]);
  // Fixed figures: SetState ignores both limits.
  d.XonLim = 2048;
  d.XoffLim = 512;
  *dcb = d;
  return ERROR_SUCCESS;
}

DWORD SerialPort::SetState(const DCB& d) {
  int f = fd();
  if (f < 0) return ERROR_INVALID_HANDLE;
  // Everything is checked before the tty is touched; the ByteSize range also keeps the kSizes
  // index within 0 to 3.
  if (d.BaudRate == 0 || d.ByteSize < 5 || d.ByteSize > 8 || d.Parity > SPACEPARITY ||
      d.StopBits > TWOSTOPBITS)
    return ERROR_INVALID_PARAMETER;
  termios t{};
  if (tcgetattr(f, &t) != 0) return Win32ErrorFromErrno(errno);
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  // The size codes are values of one field and not separate flags, so the old size must be cleared
  // before the new one is or-ed in.
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  t.c_cflag |= kSizes[d.ByteSize - 5];
  switch (d.Parity) {
    case ODDPARITY: t.c_cflag |= PARENB | PARODD; break;
    case EVENPARITY: t.c_cflag |= PARENB; break;
    case MARKPARITY: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case SPACEPARITY: t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  if (d.Parity != NOPARITY && d.fParity) t.c_iflag |= INPCK;
  // One and a half stop bits also end up as CSTOPB, and GetState reads them back as two.
  if (d.StopBits != ONESTOPBIT) t.c_cflag |= CSTOPB;
  // One flag covers both directions, so asking for either turns on both, and GetState then reports
  // both.
  if (d.fOutxCtsFlow || d.fRtsControl == RTS_CONTROL_HANDSHAKE) t.c_cflag |= CRTSCTS;
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  if (d.fOutX) t.c_iflag |= IXON;
  if (d.fInX) t.c_iflag |= IXOFF;
  // A zero character keeps the one the tty already has.
  if (d.XonChar) t.c_cc[VSTART] = static_cast<cc_t>(d.XonChar);
  if (d.XoffChar) t.c_cc[VSTOP] = static_cast<cc_t>(d.XoffChar);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (tcsetattr(f, TCSANOW, &t) != 0) return Win32ErrorFromErrno(errno);
  // Follows tcsetattr because termios cannot carry an arbitrary rate; it rereads the settings just
  // written and changes only the rate.
  if (!SetLineSpeed(f, d.BaudRate)) return ERROR_INVALID_PARAMETER;

  int dtr = TIOCM_DTR, rts = TIOCM_RTS;
  // The ioctls touch only the line given to them. The DTR handshake has no termios counterpart, so
  // the line is left as it is.
  if (d.fDtrControl != DTR_CONTROL_HANDSHAKE &&
      ioctl(f, d.fDtrControl == DTR_CONTROL_ENABLE ? TIOCMBIS : TIOCMBIC, &dtr) != 0 &&
      !ModemLinesMissing(errno))
    return Win32ErrorFromErrno(errno);
  // RTS is set by hand only for plain on or off; under the handshake the driver owns it.
  if ((d.fRtsControl == RTS_CONTROL_ENABLE || d.fRtsControl == RTS_CONTROL_DISABLE) &&
      ioctl(f, d.fRtsControl == RTS_CONTROL_ENABLE ? TIOCMBIS : TIOCMBIC, &rts) != 0 &&
      !ModemLinesMissing(errno))
    return Win32ErrorFromErrno(errno);
  // Taken only now: fd() above locks the same mutex, which is not recursive. The modes are stored
  // only after every step has succeeded.
  std::lock_guard<std::mutex> lock(mutex_);
  dtrControl_ = d.fDtrControl;
  rtsControl_ = d.fRtsControl;
  return ERROR_SUCCESS;
}

}  // namespace serial
}  // namespace w32
