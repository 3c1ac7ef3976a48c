// The serial side of the simulator: the master of a pty pair. Bytes that
// come in are cut into frames; bytes before a frame that are no frame are
// the unframed identity write.
#include <wel32_sim/transports.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace wel32sim {

namespace {

// Length of a complete frame at the start of `buffer`, 0 when more is
// needed, -1 when the start is no frame.
long FrameLength(const std::string& buffer) {
  static const std::string lead = "D&C";
  // Only as many bytes as have arrived are compared, so "D&" or an empty buffer counts as a
  // possible start and gives 0, not -1.
  size_t n = std::min(buffer.size(), lead.size());
  if (buffer.compare(0, n, lead, 0, n) != 0) return -1;
  if (buffer.size() < 7) return 0;
  char* end = nullptr;
  std::string field = buffer.substr(3, 4);
  long l = std::strtol(field.c_str(), &end, 16);
  // strtol has to consume all four characters of the length field, otherwise the start is no
  // frame.
  if (end != field.c_str() + 4) return -1;
  // The length counts the digits after the 7-byte header: "D&C00046060" declares 4 and is complete
  // at 11 bytes.
  return buffer.size() >= static_cast<size_t>(l) + 7 ? l + 7 : 0;
}

}  // namespace

PtyTransport::PtyTransport(std::shared_ptr<Terminal> terminal) : terminal_(std::move(terminal)) {
  char name[128] = {};
  // On failure master_ stays -1, which is what ok() reports, and no thread is started.
  if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
  path_ = name;
  termios t{};
  tcgetattr(slave_, &t);
  // Without raw mode the line discipline would echo replies back to the master and rework control
  // characters.
  cfmakeraw(&t);
  tcsetattr(slave_, TCSANOW, &t);
  if (pipe(wake_) != 0) return;
  // The thread starts last because Loop uses both the pty and the wake pipe.
  thread_ = std::thread([this] { Loop(); });
}

PtyTransport::~PtyTransport() {
  // The byte in the wake pipe gets Loop out of a poll that may have no timeout. The descriptors
  // are closed only after the join, so the thread cannot touch a closed one.
  if (thread_.joinable()) {
    char c = 0;
    (void)!write(wake_[1], &c, 1);
    thread_.join();
  }
  for (int fd : {master_, slave_, wake_[0], wake_[1]})
    if (fd >= 0) close(fd);
}

bool PtyTransport::LineSettings(termios* t) const { return tcgetattr(slave_, t) == 0; }

// Not sent as the terminal, so the delay and byte-at-a-time faults do not apply.
void PtyTransport::Inject(const std::string& bytes) { Answer(bytes, false); }

void PtyTransport::Answer(const std::string& reply, bool asTerminal) {
  // Process returns an empty reply when the silent fault is set; nothing is written then.
  if (reply.empty()) return;
  // A copy of the faults is taken, so the terminal's lock is not held during the sleeps below.
  Faults faults = asTerminal ? terminal_->faults() : Faults{};
  if (faults.delayMs > 0) usleep(static_cast<useconds_t>(faults.delayMs) * 1000);
  if (faults.byteAtATime) {
    for (char c : reply) {
      (void)!write(master_, &c, 1);
      usleep(2000);
    }
    return;
  }
  size_t off = 0;
  while (off < reply.size()) {
    // A write may take only part of the reply, so the rest is sent from the new offset.
    ssize_t n = write(master_, reply.data() + off, reply.size() - off);
    if (n <= 0) break;
    off += static_cast<size_t>(n);
  }
}

void PtyTransport::Loop() {
  std::string buffer;
  for (;;) {
    pollfd p[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    // A pause with bytes that are no frame ends the identity write.
    int r = poll(p, 2, buffer.empty() ? -1 : 50);
    if (r < 0) continue;
    if (p[1].revents) return;
    // After 50 ms without input, bytes that are no frame become the identity write, while an
    // unfinished frame is dropped.
    if (r == 0) {
      if (FrameLength(buffer) < 0) terminal_->AcceptRaw(Bytes(buffer.begin(), buffer.end()));
      buffer.clear();
      continue;
    }
    if (p[0].revents & POLLIN) {
      char chunk[4096];
      ssize_t n = read(master_, chunk, sizeof chunk);
      if (n > 0) buffer.append(chunk, static_cast<size_t>(n));
    }
    // One read can bring several frames or only part of one, so this runs until the buffer needs
    // more bytes.
    for (;;) {
      long l = FrameLength(buffer);
      if (l == 0) break;
      if (l < 0) {
        // The search starts at 1 because a "D&C" with a bad length field at 0 would find itself,
        // erase nothing and loop forever.
        size_t next = buffer.find("D&C", 1);
        if (next == std::string::npos) break;  // wait for the pause
        terminal_->AcceptRaw(Bytes(buffer.begin(), buffer.begin() + static_cast<long>(next)));
        buffer.erase(0, next);
        continue;
      }
      std::string frame = buffer.substr(0, static_cast<size_t>(l));
      buffer.erase(0, static_cast<size_t>(l));
      Answer(terminal_->Process(frame), true);
    }
  }
}

// ---- HID ----

HidTerminal::HidTerminal(std::shared_ptr<Terminal> terminal, uint16_t product, size_t payload)
    : terminal_(std::move(terminal)), product_(product), payload_(payload) {}

w32::hid::Identity HidTerminal::identity() const {
  w32::hid::Identity id;
  id.vendor = 0x0471;
  id.product = product_;
  // One byte more than the payload, for the report's leading byte, which SetFeature skips.
  id.inputLength = static_cast<uint16_t>(payload_ + 1);
  id.featureLength = static_cast<uint16_t>(payload_ + 1);
  return id;
}

w32::hid::Status HidTerminal::SetFeature(const uint8_t* report, size_t length, w32::hid::Deadline) {
  if (length != payload_ + 1) return w32::hid::Status::kRefused;
  std::string part(reinterpret_cast<const char*>(report) + 1, payload_);
  std::string frame;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    features_.emplace_back(report + 1, report + 1 + payload_);
    if (pending_.empty() && FrameLength(part) < 0) {
      // A report that starts no frame is the unframed identity write.
      pending_.clear();
    } else {
      pending_ += part;
      // A long request is collected over several reports. Once it is complete, the bytes after the
      // frame are taken as padding and dropped with the rest of pending_.
      long l = FrameLength(pending_);
      if (l == 0) return w32::hid::Status::kOk;
      if (l > 0) frame = pending_.substr(0, static_cast<size_t>(l));
      pending_.clear();
      if (l < 0) return w32::hid::Status::kOk;
    }
  }
  if (frame.empty()) {
    terminal_->AcceptRaw(Bytes(part.begin(), part.end()));
    return w32::hid::Status::kOk;
  }
  // The lock is not held here, so readers of the input queue are not blocked while the command
  // runs.
  std::string reply = terminal_->Process(frame);
  std::lock_guard<std::mutex> lock(mutex_);
  // With a payload of 64, a reply of 100 characters becomes two reports, the second with 36
  // characters and 28 zeros. An empty reply queues nothing, and ReadInput then runs into its
  // deadline.
  for (size_t off = 0; off < reply.size(); off += payload_) {
    Bytes report(payload_ + 1, 0);
    std::memcpy(report.data() + 1, reply.data() + off, std::min(payload_, reply.size() - off));
    inputs_.push_back(std::move(report));
  }
  changed_.notify_all();
  return w32::hid::Status::kOk;
}

w32::hid::Status HidTerminal::GetFeature(uint8_t*, size_t, w32::hid::Deadline) {
  return w32::hid::Status::kRefused;
}

w32::hid::Status HidTerminal::ReadInput(uint8_t* report, size_t length, w32::hid::Deadline deadline) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!changed_.wait_until(lock, deadline, [&] { return !inputs_.empty(); })) return w32::hid::Status::kTimeout;
  Bytes next = std::move(inputs_.front());
  inputs_.pop_front();
  // The whole buffer is cleared first, so a caller with a longer buffer sees zeros after the
  // report; a shorter one gets the report cut.
  std::memset(report, 0, length);
  std::memcpy(report, next.data(), std::min(length, next.size()));
  return w32::hid::Status::kOk;
}

// Drops queued replies only; a request still being collected in pending_ is kept.
void HidTerminal::FlushInput() {
  std::lock_guard<std::mutex> lock(mutex_);
  inputs_.clear();
}

std::vector<Bytes> HidTerminal::FeatureReports() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return features_;
}

}  // namespace wel32sim
