// The listening end of a loopback test server: a socket on 127.0.0.1, the
// thread that accepts on it, and an eventfd that becomes readable when the
// server stops, so that every wait of the server's connection threads can
// watch it and give up.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace ck_sim {

class LoopbackAcceptor {
 public:
  // Called on the accept thread with each accepted socket, which it owns.
  using Accepted = std::function<void(int fd)>;

  // Listens at `port` (0: a port the system picks) and starts accepting.
  // Throws std::runtime_error, its text starting with `who`, when it cannot.
  LoopbackAcceptor(const std::string& who, uint16_t port, Accepted accepted);
  ~LoopbackAcceptor();
  LoopbackAcceptor(const LoopbackAcceptor&) = delete;
  LoopbackAcceptor& operator=(const LoopbackAcceptor&) = delete;

  // Makes stopFd() readable and waits for the accept thread to end; no
  // callback runs after it returns.
  void Stop();

  uint16_t port() const { return port_; }
  int stopFd() const { return stopFd_; }

 private:
  void AcceptLoop();

  int listenFd_ = -1;
  int stopFd_ = -1;
  uint16_t port_ = 0;
  Accepted accepted_;
  std::thread thread_;
};

}  // namespace ck_sim
