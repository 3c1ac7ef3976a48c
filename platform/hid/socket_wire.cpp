// Framing of the virtual HID socket protocol (w32/hid_virtual.h).
#include <w32/hid_virtual.h>

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>

namespace w32 {
namespace hid {
namespace wire {

namespace {

// The timeout for poll: -1 waits without end, and a deadline already past gives 0, which still
// lets poll report a descriptor that is ready now. The cap of 1 << 30 keeps the value within an
// int.
int MillisecondsLeft(Deadline deadline) {
  if (deadline == Deadline::max()) return -1;  // no deadline
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                    std::chrono::steady_clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 1 << 30));
}

// True means that poll reported something, which may be an error or a hangup; the send or recv
// that follows finds out which. *timedOut is set only when the time ran out.
bool WaitFor(int fd, short events, Deadline deadline, bool* timedOut) {
  for (;;) {
    pollfd p{fd, events, 0};
    // The time left is worked out anew on each pass, so interruptions by signals do not stretch
    // the deadline.
    int rc = poll(&p, 1, MillisecondsLeft(deadline));
    if (rc > 0) return true;
    if (rc == 0) {
      *timedOut = true;
      return false;
    }
    if (errno != EINTR) return false;
  }
}

bool SendAll(int fd, const uint8_t* p, size_t n, Deadline deadline, bool* timedOut) {
  while (n > 0) {
    if (!WaitFor(fd, POLLOUT, deadline, timedOut)) return false;
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end
    // the process. MSG_DONTWAIT keeps the waiting in WaitFor, where the deadline applies.
    ssize_t sent = send(fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return false;
    }
    p += sent;
    n -= static_cast<size_t>(sent);
  }
  return true;
}

bool ReceiveAll(int fd, uint8_t* p, size_t n, Deadline deadline, bool* timedOut) {
  while (n > 0) {
    if (!WaitFor(fd, POLLIN, deadline, timedOut)) return false;
    ssize_t got = recv(fd, p, n, MSG_DONTWAIT);
    // The peer closed the connection. *timedOut stays false, which is how callers tell a vanished
    // server from a silent one.
    if (got == 0) return false;
    if (got < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return false;
    }
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

bool SendMessage(int fd, const std::vector<uint8_t>& message, Deadline deadline, bool* timedOut) {
  *timedOut = false;
  // Refused before a byte is sent, so the stream stays in step.
  if (message.size() > kMaxMessage) return false;
  std::vector<uint8_t> framed;
  framed.reserve(message.size() + 4);
  PutU32(framed, static_cast<uint32_t>(message.size()));
  framed.insert(framed.end(), message.begin(), message.end());
  return SendAll(fd, framed.data(), framed.size(), deadline, timedOut);
}

bool ReceiveMessage(int fd, std::vector<uint8_t>* message, Deadline deadline, bool* timedOut) {
  *timedOut = false;
  uint8_t head[4];
  if (!ReceiveAll(fd, head, 4, deadline, timedOut)) return false;
  uint32_t n = GetU32(head);
  // The length comes from the peer and is checked before memory is allocated for it. A length of 0
  // is accepted and gives an empty message.
  if (n > kMaxMessage) return false;
  message->assign(n, 0);
  return ReceiveAll(fd, message->data(), n, deadline, timedOut);
}

std::string IdentityText(const Identity& id) {
  char text[64];
  std::snprintf(text, sizeof text, "%x %x %x %x %x %x %x %x\n", id.vendor, id.product, id.version, id.usagePage,
                id.usage, id.inputLength, id.outputLength, id.featureLength);
  return text;
}

// Reads back what IdentityText writes, in the same order. *id is written only once all eight words
// have parsed; text after the eighth is ignored.
bool ParseIdentityText(std::string_view text, Identity* id) {
  uint16_t v[8];
  size_t at = 0;
  for (uint16_t& word : v) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    size_t digits = 0;
    unsigned value = 0;
    // Up to five digits are read so that a fifth is noticed and refused: "1234" passes, "12345"
    // does not.
    for (; at < text.size() && digits < 5; ++at, ++digits) {
      char c = text[at];
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) break;
      value = value * 16 + static_cast<unsigned>(d);
    }
    // No digits means that the text ended early or a stray character stands where a word should
    // begin.
    if (digits == 0 || digits > 4) return false;
    word = static_cast<uint16_t>(value);
  }
  *id = Identity{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
  return true;
}

}  // namespace wire
}  // namespace hid
}  // namespace w32
