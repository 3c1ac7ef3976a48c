// One TCP connection of the frame-server source, over the Winsock layer.
// The socket is closed when the link goes. Every wait is bounded: connects
// by a time-out of their own, receives by the socket's receive time-out,
// and Interrupt() (from any thread) wakes a receive at once.
#pragma once

#include <w32/net.h>

#include <string>

namespace mvcam {
namespace tcp {

class TcpLink {
 public:
  TcpLink() = default;
  ~TcpLink();
  TcpLink(TcpLink&& other) noexcept;
  TcpLink& operator=(TcpLink&& other) noexcept;
  TcpLink(const TcpLink&) = delete;
  TcpLink& operator=(const TcpLink&) = delete;

  // Opens a new socket to a dotted IPv4 address (no name resolution) and
  // port; false when the address is no such text, the port is outside
  // 1-65535 or no connection comes within `timeoutMs`. Receives then time
  // out after `receiveTimeoutMs`.
  bool Connect(const std::string& host, int port, DWORD timeoutMs, DWORD receiveTimeoutMs);
  bool IsOpen() const { return socket_ != INVALID_SOCKET; }

  bool SendAll(const char* bytes, int length);
  // Exactly `length` bytes, received in pieces of at most `piece` bytes;
  // false when the peer closes, the receive times out or fails.
  bool ReceiveExact(char* bytes, int length, int piece);

  // Shuts both directions: a receive blocked on another thread returns.
  void Interrupt();
  void ShutdownSend();
  void Close();

 private:
  SOCKET socket_ = INVALID_SOCKET;
};

}  // namespace tcp
}  // namespace mvcam
