// A pseudo-terminal pair for serial tests: the test keeps the master side
// and the port under test opens the slave by its path.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace serialtest {

class PtyPair {
 public:
  PtyPair() {
    int slave = -1;
    char name[128] = {};
    if (openpty(&master_, &slave, name, nullptr, nullptr) == 0) {
      path_ = name;
      close(slave);
    }
  }
  ~PtyPair() {
    if (master_ >= 0) close(master_);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ok() const { return master_ >= 0; }
  int master() const { return master_; }
  const std::string& path() const { return path_; }

  void Send(const std::string& bytes) const {
    size_t off = 0;
    while (off < bytes.size()) {
      ssize_t n = write(master_, bytes.data() + off, bytes.size() - off);
      if (n <= 0) break;
      off += static_cast<size_t>(n);
    }
  }
  // What arrived from the port within `ms`.
  std::string Receive(int ms = 200) const {
    std::string out;
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, ms) > 0 && (p.revents & POLLIN)) {
      char buf[512];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
      ms = 50;
    }
    return out;
  }

 private:
  int master_ = -1;
  std::string path_;
};

}  // namespace serialtest
