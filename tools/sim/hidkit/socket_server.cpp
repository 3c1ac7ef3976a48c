/*
 * Runs one acceptor thread and one thread per connection, which turn request messages into calls
 * on the shared device. The first byte of a request selects the command, and the first byte of an
 * answer is a status. A connection holds at most one open in the shared table and gives it back
 * when it ends. Stopping goes from the acceptor to the connections to their threads, so that
 * nothing new appears while the rest is torn down.
 */
#include <hidkit/socket_server.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace hidkit {

using namespace w32::hid;
using namespace w32::hid::wire;

namespace {

const Deadline kNoDeadline = Deadline::max();

Deadline After(uint32_t ms) { return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms); }

// Status byte, then eight 16-bit values with the low byte first, 17 bytes in all: 0x1234 goes out
// as 34 12.
std::vector<uint8_t> IdentityAnswer(const Identity& id) {
  std::vector<uint8_t> a{static_cast<uint8_t>(Status::kOk)};
  for (uint16_t v : {id.vendor, id.product, id.version, id.usagePage, id.usage, id.inputLength,
                     id.outputLength, id.featureLength}) {
    a.push_back(static_cast<uint8_t>(v));
    a.push_back(static_cast<uint8_t>(v >> 8));
  }
  return a;
}

}  // namespace

SocketServer::SocketServer(const std::string& socketPath, std::shared_ptr<VirtualDevice> device)
    : path_(socketPath), device_(std::move(device)) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The terminating NUL must fit too, so a path exactly as long as sun_path is refused.
  if (path_.size() >= sizeof(addr.sun_path)) return;
  memcpy(addr.sun_path, path_.c_str(), path_.size() + 1);
  // A socket file left at this path would make bind() fail.
  unlink(path_.c_str());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(fd, 16) != 0 ||
      pipe2(wakeFd_, O_CLOEXEC) != 0) {
    close(fd);
    return;
  }
  // Set only once bind, listen and the wake pipe have all worked, because ok() and Stop() judge by
  // it.
  listenFd_ = fd;
  WriteIdentityFile();
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

// Readable by every user, as sysfs tells a hidraw node's identity.
void SocketServer::WriteIdentityFile() {
  const std::string file = IdentityFileOf(path_);
  FILE* f = fopen(file.c_str(), "we");
  if (!f) return;
  fputs(IdentityText(device_->identity()).c_str(), f);
  fclose(f);
  chmod(file.c_str(), 0644);
}

SocketServer::~SocketServer() { Stop(); }

void SocketServer::Stop() {
  if (stopping_.exchange(true)) return;
  if (listenFd_ < 0) return;
  unlink(path_.c_str());
  unlink(IdentityFileOf(path_).c_str());
  (void)!write(wakeFd_[1], "x", 1);
  // After this join no connection or worker is added, so workers_ can be walked below without the
  // lock.
  acceptor_.join();
  close(listenFd_);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // shutdown() ends a blocked receive but leaves the descriptor to its worker, which closes it.
    // The lock must be released before the joins, as each worker takes it on its way out.
    for (int fd : connections_) shutdown(fd, SHUT_RDWR);
  }
  for (auto& t : workers_) t.join();
  close(wakeFd_[0]);
  close(wakeFd_[1]);
}

void SocketServer::AcceptLoop() {
  for (;;) {
    pollfd p[2] = {{listenFd_, POLLIN, 0}, {wakeFd_[0], POLLIN, 0}};
    if (poll(p, 2, -1) < 0) continue;
    if (p[1].revents || stopping_) return;
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> lock(mutex_);
    connections_.push_back(fd);
    workers_.emplace_back([this, fd] { Serve(fd); });
  }
}

void SocketServer::Serve(int fd) {
  uint64_t openId = 0;
  std::vector<uint8_t> msg;
  bool timedOut = false;
  while (!stopping_ && ReceiveMessage(fd, &msg, kNoDeadline, &timedOut) && !msg.empty()) {
    const uint8_t* p = msg.data() + 1;
    size_t n = msg.size() - 1;
    // Stands for unknown commands, for messages that are too short and for commands sent in the
    // wrong open state.
    std::vector<uint8_t> answer{static_cast<uint8_t>(Status::kFailed)};
    auto status = [&](Status s) { answer = {static_cast<uint8_t>(s)}; };
    switch (msg[0]) {
      case kIdentity:
        answer = IdentityAnswer(device_->identity());
        break;
      case kOpen:
        if (n >= 8 && openId == 0) {
          openId = shares_.TryOpen(GetU32(p), GetU32(p + 4));
          status(openId ? Status::kOk : Status::kRefused);
        }
        break;
      case kSetFeature:
      case kWrite:
        if (n >= 4 && openId) {
          Deadline d = After(GetU32(p));
          status(msg[0] == kSetFeature ? device_->SetFeature(p + 4, n - 4, d)
                                       : device_->WriteOutput(p + 4, n - 4, d));
        }
        break;
      case kGetFeature:
      case kRead:
        if (n >= 8 && openId) {
          // One byte of the largest message is kept for the status in front of the report.
          uint32_t length = std::min<uint32_t>(GetU32(p + 4), kMaxMessage - 1);
          std::vector<uint8_t> report(length, 0);
          if (msg[0] == kGetFeature && n >= 9 && length) report[0] = p[8];
          Deadline d = After(GetU32(p));
          Status s = msg[0] == kGetFeature ? device_->GetFeature(report.data(), length, d)
                                           : device_->ReadInput(report.data(), length, d);
          status(s);
          if (s == Status::kOk) answer.insert(answer.end(), report.begin(), report.end());
        }
        break;
      case kClose:
        if (openId) shares_.Close(openId);
        openId = 0;
        status(Status::kOk);
        break;
      case kFlush:
        if (openId) {
          device_->FlushInput();
          status(Status::kOk);
        }
        break;
    }
    // A client that does not take its answer within 5 seconds loses the connection.
    if (!SendMessage(fd, answer, After(5000), &timedOut)) break;
  }
  if (openId) shares_.Close(openId);
  std::lock_guard<std::mutex> lock(mutex_);
  // The descriptor leaves the list before it is closed, under the same lock, so Stop() cannot shut
  // down a number the system has given out again.
  connections_.erase(std::remove(connections_.begin(), connections_.end(), fd), connections_.end());
  close(fd);
}

}  // namespace hidkit
