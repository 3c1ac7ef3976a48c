// The frame server: one thread per connection, request reading and the
// camera's or a script's answer.
#include <ck_sim/frame_sim_server.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ck_sim {
namespace {

// Little-endian: the bytes 0A 00 00 00 give 10. The cast to unsigned char keeps a byte of 0x80 or
// more from sign-extending over the bytes already shifted in.
int32_t ReadInt(const char* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return static_cast<int32_t>(v);
}

// The largest body a request may announce: 20 bytes of records around at
// most 20 bytes of data.
constexpr int kMaxRequestBody = 40;

// Fills in the fields as far as the layout holds; an early return leaves the remaining ones at
// their defaults and wellFormed false. For data "320*240" the length is 7 and the body 27 bytes:
// type at 0, length at 4, data at 8, stream code at 15, stream record length at 19 and its four
// bytes at 23.
void ParseBody(const std::string& body, FrameRequest* r) {
  if (body.size() < 8) return;
  r->type = ReadInt(body.data());
  r->dataLength = ReadInt(body.data() + 4);
  // This check covers all reads below it: the 20 fixed bytes plus the data must fill the body
  // exactly. The sign is tested first, since a negative length would turn into a huge size_t.
  if (r->dataLength < 0 || static_cast<size_t>(r->dataLength) + 20 != body.size()) return;
  size_t at = 8;
  r->data = body.substr(at, static_cast<size_t>(r->dataLength));
  at += static_cast<size_t>(r->dataLength);
  r->streamCode = ReadInt(body.data() + at);
  r->streamRecordLength = ReadInt(body.data() + at + 4);
  r->streamRecordData = body.substr(at + 8, 4);
  r->wellFormed = r->streamRecordLength == 4;
}

}  // namespace

FrameSimServer::FrameSimServer() : FrameSimServer(0) {}

FrameSimServer::FrameSimServer(uint16_t port) {
  acceptor_ = std::make_unique<LoopbackAcceptor>("frame sim", port, [this](int fd) { Accept(fd); });
}

// The order matters. Stop makes stopFd() readable, which ends the waits in ReadExact and Pause,
// and it joins the accept thread, so workers_ can no longer grow while the loop walks it. The
// acceptor object itself must outlive the workers, because they poll its descriptor.
FrameSimServer::~FrameSimServer() {
  acceptor_->Stop();
  for (auto& t : workers_) t.join();
}

std::wstring FrameSimServer::Address() const { return L"127.0.0.1:" + std::to_wstring(port()); }

void FrameSimServer::SetSizes(std::vector<std::pair<int, int>> sizes) {
  std::lock_guard<std::mutex> lock(mutex_);
  sizes_ = std::move(sizes);
}

void FrameSimServer::SetFrameSize(int width, int height) {
  std::lock_guard<std::mutex> lock(mutex_);
  frameWidth_ = width;
  frameHeight_ = height;
}

std::pair<int, int> FrameSimServer::FrameSize() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return {frameWidth_, frameHeight_};
}

void FrameSimServer::SetFrameJpeg(std::string jpeg) {
  std::lock_guard<std::mutex> lock(mutex_);
  frameJpeg_ = std::move(jpeg);
}

void FrameSimServer::SetFrameColours(std::array<uint8_t, 3> top, std::array<uint8_t, 3> bottom) {
  std::lock_guard<std::mutex> lock(mutex_);
  top_ = top;
  bottom_ = bottom;
}

void FrameSimServer::SetFrameDelay(int ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  frameDelayMs_ = ms;
}

void FrameSimServer::SetProperty(int32_t readCommand, int property, Six values) {
  std::lock_guard<std::mutex> lock(mutex_);
  properties_[{readCommand, property}] = values;
}

// Gives six zeros for a property that has no values. Writes by a client show up here too, since
// CameraReply stores them in the same map.
FrameSimServer::Six FrameSimServer::Property(int32_t readCommand, int property) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = properties_.find({readCommand, property});
  return it == properties_.end() ? Six{} : it->second;
}

void FrameSimServer::SetPropertyText(int32_t readCommand, int property, std::string text) {
  std::lock_guard<std::mutex> lock(mutex_);
  propertyTexts_[{readCommand, property}] = std::move(text);
}

void FrameSimServer::Enqueue(FrameReplyScript reply, int32_t commandType) {
  std::lock_guard<std::mutex> lock(mutex_);
  scripts_.emplace_back(commandType, std::move(reply));
}

std::vector<FrameRequest> FrameSimServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::vector<FrameRequest> FrameSimServer::RequestsOfType(int32_t type) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<FrameRequest> out;
  for (const auto& r : requests_)
    if (r.type == type) out.push_back(r);
  return out;
}

// Returns true at once if enough requests are already on record, and false on timeout. With a
// negative type, refused and truncated requests count as well, because ReadRequest records those
// itself.
bool FrameSimServer::WaitForRequests(size_t count, int timeoutMs, int32_t type) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    size_t n = 0;
    for (const auto& r : requests_)
      if (type < 0 || r.type == type) ++n;
    return n >= count;
  });
}

size_t FrameSimServer::connections() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connections_;
}

size_t FrameSimServer::openConnections() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_.size();
}

// Also true before the first connection has been accepted, so a caller that waits for an end must
// first know that the connection began.
bool FrameSimServer::WaitForNoConnections(int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return open_.empty(); });
}

size_t FrameSimServer::framesSent() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return framesSent_;
}

bool FrameSimServer::WaitForFramesSent(size_t count, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return framesSent_ >= count; });
}

// Only shuts the sockets down; each Serve thread then finds its connection ended, removes it from
// open_ and closes it. Holding the lock keeps a descriptor from being closed, and its number
// reused, between the lookup and the shutdown.
void FrameSimServer::DropConnections() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
}

// Runs on the accept thread, the only one that appends to workers_, which is why that happens
// outside the lock. The socket enters open_ before its thread starts, so Serve always finds it
// there to erase.
void FrameSimServer::Accept(int fd) {
  size_t id;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    id = ++connections_;
    open_.insert(fd);
  }
  workers_.emplace_back([this, fd, id] { Serve(fd, id); });
}

// Returns false when the server stops, the client closes or the receive fails; buffer may then be
// partly filled. A size of zero succeeds without waiting.
bool FrameSimServer::ReadExact(int fd, char* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    pollfd p[2] = {{fd, POLLIN, 0}, {acceptor_->stopFd(), POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) continue;
    if (p[1].revents & POLLIN) return false;
    ssize_t n = ::recv(fd, buffer + done, size - done, 0);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool FrameSimServer::WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a SIGPIPE
    // that would end the test process.
    ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// False when the server stops or the client goes away during the pause.
bool FrameSimServer::Pause(int fd, int ms) {
  using Clock = std::chrono::steady_clock;
  const bool forever = ms < 0;
  auto end = Clock::now() + std::chrono::milliseconds(forever ? 0 : ms);
  for (;;) {
    int left = -1;
    if (!forever) {
      auto remaining =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      // The time left is worked out again on each pass, so an interrupted poll does not lengthen
      // the pause.
      if (remaining <= 0) return true;
      left = static_cast<int>(remaining);
    }
    // Asks for POLLRDHUP and not POLLIN: a client that sends its next request early must not end
    // the pause, while one that closes its side must.
    pollfd p[2] = {{fd, POLLRDHUP, 0}, {acceptor_->stopFd(), POLLIN, 0}};
    int n = ::poll(p, 2, left);
    if (n < 0) continue;
    if (n == 0) return true;
    if (p[1].revents & POLLIN) return false;
    if (p[0].revents & (POLLRDHUP | POLLHUP | POLLERR)) return false;
  }
}

// Returns true only when a whole body was read, and leaves recording that request to Serve. A bad
// prefix or a body cut short is recorded here, with type still -1, before the connection is given
// up. A client that leaves before completing a prefix puts nothing on record.
bool FrameSimServer::ReadRequest(int fd, size_t id, FrameRequest* r) {
  char prefix[4];
  if (!ReadExact(fd, prefix, 4)) return false;
  r->connection = id;
  r->prefix.assign(prefix, 4);
  r->raw = r->prefix;
  char text[5] = {prefix[0], prefix[1], prefix[2], prefix[3], 0};
  char* end = nullptr;
  long announced = std::strtol(text, &end, 10);
  // Digits must come first and only zero bytes may follow them: "24" with two zero bytes gives 24,
  // while "2x" with two zero bytes is refused. The fifth byte of text ends the string when all
  // four are digits.
  bool prefixOk = end != text && std::all_of(end, text + 4, [](char c) { return c == 0; });
  r->announced = prefixOk ? static_cast<int>(announced) : -1;
  if (r->announced < 0 || r->announced > kMaxRequestBody) {
    Record(*r);
    return false;
  }
  std::string body(static_cast<size_t>(r->announced), '\0');
  if (!ReadExact(fd, body.data(), body.size())) {
    Record(*r);
    return false;
  }
  r->raw += body;
  ParseBody(body, r);
  return true;
}

// Takes the first script in queue order that fits the type. With a script for type 0 ahead of one
// for any type, a request of type 1 takes the second and leaves the first waiting.
bool FrameSimServer::TakeScript(int32_t type, FrameReplyScript* script) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = scripts_.begin(); it != scripts_.end(); ++it) {
    if (it->first >= 0 && it->first != type) continue;
    *script = std::move(it->second);
    scripts_.erase(it);
    return true;
  }
  return false;
}

// Answers from the camera's state and applies writes to it. A command that adds no record, such as
// a write or an unknown type, still gets a reply: a body length of 0.
std::string FrameSimServer::CameraReply(const FrameRequest& r) {
  std::vector<FrameRecord> records;
  std::unique_lock<std::mutex> lock(mutex_);
  switch (r.type) {
    case kSizeListCommand:
      for (const auto& s : sizes_)
        records.push_back({kSizeRecord, std::to_string(s.first) + "*" + std::to_string(s.second)});
      break;
    case kFrameCommand: {
      std::string jpeg = frameJpeg_;
      int w = frameWidth_, h = frameHeight_;
      auto top = top_, bottom = bottom_;
      // Encoding a picture is slow, so it works on copies without the lock and does not hold up
      // other connections or the test's calls.
      lock.unlock();
      if (jpeg.empty()) jpeg = MakeFrameJpeg(w, h, top, bottom);
      records.push_back({kJpegRecord, std::move(jpeg)});
      lock.lock();
      break;
    }
    case kSetSizeCommand: {
      int w = 0, h = 0;
      // Text that does not parse, or a side outside 1 to 8192, leaves the old size in place; the
      // client gets the same empty reply either way.
      if (std::sscanf(r.data.c_str(), "%d*%d", &w, &h) == 2 && w > 0 && h > 0 && w <= 8192 &&
          h <= 8192) {
        frameWidth_ = w;
        frameHeight_ = h;
      }
      break;
    }
    case kGetCameraControlCommand:
    case kGetImagePropertyCommand: {
      auto key = std::make_pair(r.type, std::atoi(r.data.c_str()));
      auto text = propertyTexts_.find(key);
      auto six = properties_.find(key);
      // A text set for the property wins over its six values, and goes on winning after a client
      // writes a new value.
      if (text != propertyTexts_.end()) {
        records.push_back({r.type, text->second});
      } else if (six != properties_.end()) {
        const Six& v = six->second;
        char buffer[128];
        std::snprintf(buffer, sizeof(buffer), "%d:%d:%d:%d:%d:%d", v[0], v[1], v[2], v[3], v[4],
                      v[5]);
        records.push_back({r.type, buffer});
      }
      break;
    }
    case kSetCameraControlCommand:
    case kSetImagePropertyCommand: {
      int property = 0, value = 0;
      if (std::sscanf(r.data.c_str(), "%d:%d", &property, &value) == 2)
        properties_[{r.type - 1, property}][5] = value;
      break;
    }
    default:
      break;
  }
  return EncodeFrameReply(records);
}

void FrameSimServer::Record(const FrameRequest& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.push_back(request);
  changed_.notify_all();
}

void FrameSimServer::Serve(int fd, size_t id) {
  for (;;) {
    FrameRequest request;
    if (!ReadRequest(fd, id, &request)) break;
    FrameReplyScript script;
    // The script is taken before the request is recorded, so a script that a test enqueues after
    // seeing this request cannot be used up by it.
    const bool scripted = TakeScript(request.type, &script);
    // The request is on record before the reply leaves, so a test that saw
    // a reply also sees its request.
    Record(request);
    std::string reply;
    if (scripted) {
      if (script.stall) {
        Pause(fd, -1);
        break;
      }
      // The delay comes before the choice of reply, so it applies to raw bytes and cut replies as
      // well.
      if (script.delayMs > 0 && !Pause(fd, script.delayMs)) break;
      if (!script.raw.empty()) {
        WriteAll(fd, script.raw);
        break;
      }
      reply = EncodeFrameReply(script.records);
      if (script.hasLengthText) {
        std::string length = script.lengthText;
        length.resize(12, '\0');
        reply.replace(0, 12, length);
      }
      if (script.closeAfterBytes != FrameReplyScript::kNever) {
        // The count includes the 12 bytes of length text: a cut at 30 sends those, the 8-byte
        // record header and 10 bytes of data. A count beyond the end sends the whole reply and
        // then closes.
        WriteAll(fd, reply.substr(0, std::min(script.closeAfterBytes, reply.size())));
        break;
      }
    } else {
      if (request.type == kFrameCommand) {
        int delay;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          delay = frameDelayMs_;
        }
        if (delay > 0 && !Pause(fd, delay)) break;
      }
      reply = CameraReply(request);
    }
    if (!WriteAll(fd, reply)) break;
    if (request.type == kFrameCommand) {
      std::lock_guard<std::mutex> lock(mutex_);
      // Counts replies to frame requests that were sent in full, scripted ones included; raw and
      // cut replies have left the loop before this. The client may read the frame before the count
      // rises, so tests should wait with WaitForFramesSent.
      ++framesSent_;
      changed_.notify_all();
    }
    if (scripted && script.closeAfter) break;
  }
  // Erasing and closing happen under one lock. Otherwise the system could give the number to a new
  // connection, whose entry in open_ would be erased here or whose socket DropConnections would
  // hit through the stale entry.
  std::lock_guard<std::mutex> lock(mutex_);
  open_.erase(fd);
  ::close(fd);
  changed_.notify_all();
}

}  // namespace ck_sim
