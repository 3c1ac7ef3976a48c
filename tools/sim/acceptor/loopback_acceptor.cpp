/*
 * Owns a listening socket, a stop eventfd and one thread that polls both and hands each accepted
 * socket to a callback. The constructor starts the thread last, once the socket listens and the
 * port is known. Stop signals the eventfd and joins the thread, and the destructor closes both
 * descriptors only after that, because the loop polls them until it ends.
 */
#include <ck_sim/loopback_acceptor.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace ck_sim {

LoopbackAcceptor::LoopbackAcceptor(const std::string& who, uint16_t port, Accepted accepted)
    : accepted_(std::move(accepted)) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  stopFd_ = ::eventfd(0, EFD_CLOEXEC);
  if (listenFd_ < 0 || stopFd_ < 0) {
    if (listenFd_ >= 0) ::close(listenFd_);
    if (stopFd_ >= 0) ::close(stopFd_);
    throw std::runtime_error(who + ": no socket");
  }
  // A server started again on its old port must not wait for TIME_WAIT.
  int yes = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  socklen_t len = sizeof(addr);
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      ::listen(listenFd_, 64) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(listenFd_);
    ::close(stopFd_);
    throw std::runtime_error(who + ": cannot listen");
  }
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { AcceptLoop(); });
}

LoopbackAcceptor::~LoopbackAcceptor() {
  Stop();
  ::close(listenFd_);
  ::close(stopFd_);
}

void LoopbackAcceptor::Stop() {
  // Nothing here reads the counter back, so the eventfd stays readable for all threads that poll
  // it, and a second Stop merely adds one more.
  uint64_t one = 1;
  if (::write(stopFd_, &one, sizeof(one)) < 0) {
  }
  if (thread_.joinable()) thread_.join();
}

void LoopbackAcceptor::AcceptLoop() {
  for (;;) {
    pollfd p[2] = {{listenFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) continue;
    // Stop is tested before the socket, so a connection still in the backlog cannot delay the end.
    if (p[1].revents & POLLIN) return;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    accepted_(fd);
  }
}

}  // namespace ck_sim
