/*
 * Owns one TCP socket and gives it a time-limited connect and whole-buffer transfers. An invalid
 * handle marks the link closed, and every other method checks for it. After a failed transfer part
 * of the data may already have moved, so the position in the stream is unknown.
 */
#include "capture/tcp/tcp_link.h"

#include <utility>

namespace mvcam {
namespace tcp {
namespace {

namespace ws = w32::winsock;

// Waits for a non-blocking connect; true when it completed without error.
bool FinishConnect(SOCKET s, DWORD timeoutMs) {
  // FD_SET on a number this large would write outside the set.
  if (s >= FD_SETSIZE) return false;
  fd_set writable, failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(static_cast<int>(s), &writable);
  // Winsock reports a refused connect in this set; without it the wait would last the full time.
  FD_SET(static_cast<int>(s), &failed);
  // 2500 ms becomes 2 seconds and 500000 microseconds.
  timeval timeout{static_cast<time_t>(timeoutMs / 1000),
                  static_cast<suseconds_t>((timeoutMs % 1000) * 1000)};
  if (ws::select(0, nullptr, &writable, &failed, &timeout) <= 0) return false;
  // Being writable does not prove success, so the socket's own error decides.
  int error = 0;
  int length = sizeof(error);
  if (ws::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0)
    return false;
  return error == 0;
}

}  // namespace

TcpLink::~TcpLink() { Close(); }

TcpLink::TcpLink(TcpLink&& other) noexcept : socket_(std::exchange(other.socket_, INVALID_SOCKET)) {}

TcpLink& TcpLink::operator=(TcpLink&& other) noexcept {
  // Without this test a self-move would close the link's own socket.
  if (this != &other) {
    Close();
    socket_ = std::exchange(other.socket_, INVALID_SOCKET);
  }
  return *this;
}

bool TcpLink::Connect(const std::string& host, int port, DWORD timeoutMs, DWORD receiveTimeoutMs) {
  // The old connection is gone even if the new arguments are refused below.
  Close();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Only numeric IPv4 addresses pass; host names are not looked up.
  if (port <= 0 || port > 65535 || inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
    return false;
  address.sin_port = htons(static_cast<uint16_t>(port));
  SOCKET s = ws::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return false;
  // Stored at once so that Close can release it on each failure path below.
  socket_ = s;
  u_long nonBlocking = 1;
  if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
    Close();
    return false;
  }
  bool connected =
      ws::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 ||
      (WSAGetLastError() == WSAEWOULDBLOCK && FinishConnect(s, timeoutMs));
  u_long blocking = 0;
  if (!connected || ioctlsocket(s, FIONBIO, &blocking) != 0 ||
      ws::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&receiveTimeoutMs),
                     sizeof(receiveTimeoutMs)) != 0) {
    Close();
    return false;
  }
  return true;
}

bool TcpLink::SendAll(const char* bytes, int length) {
  if (!IsOpen()) return false;
  int done = 0;
  while (done < length) {
    int n = ws::send(socket_, bytes + done, length - done, 0);
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

bool TcpLink::ReceiveExact(char* bytes, int length, int piece) {
  if (!IsOpen()) return false;
  int done = 0;
  while (done < length) {
    // For 3000 bytes in pieces of 1024 the requests are at most 1024, 1024 and 952.
    int want = length - done < piece ? length - done : piece;
    int n = ws::recv(socket_, bytes + done, want, 0);
    // Zero means the peer closed; a negative result is an error or the receive time-out.
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

void TcpLink::Interrupt() {
  // Ends a blocked receive but keeps the handle, which Close releases later.
  if (IsOpen()) ws::shutdown(socket_, SD_BOTH);
}

void TcpLink::ShutdownSend() {
  // The peer sees the end of the data while replies can still be received.
  if (IsOpen()) ws::shutdown(socket_, SD_SEND);
}

void TcpLink::Close() {
  // The handle is cleared in the same step, so a second Close does nothing.
  if (IsOpen()) closesocket(std::exchange(socket_, INVALID_SOCKET));
}

}  // namespace tcp
}  // namespace mvcam
