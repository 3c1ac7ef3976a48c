// A loopback camera frame server for tests.
//
// It speaks the request/reply protocol of the camera library's network
// frame source: every request is a 4-byte ASCII length followed by a body of
// (command type, data length, data) and (stream code, 4, four spaces); every
// reply is a 12-byte ASCII body length followed by records of (type,
// length, data). The server plays a camera: it reports its sizes (type 0),
// sends a JPEG of its current size for each frame request (type 1), takes a
// new size (type 2) and reads and writes camera controls (3, 4) and image
// properties (5, 6). Scripted replies replace the camera's own for the next
// requests: any records, a false length, raw bytes, a pause, a stall that
// never answers, or a connection cut part way.
//
//   ck_sim::FrameSimServer server;
//   server.SetSizes({{1600, 1200}, {640, 480}});
//   ... source->SetupVideo(server.Address().c_str(), L"0", ...) ...
//   auto frames = server.RequestsOfType(ck_sim::kFrameCommand);
#pragma once

#include <ck_sim/loopback_acceptor.h>

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ck_sim {

constexpr int32_t kSizeListCommand = 0;
constexpr int32_t kFrameCommand = 1;
constexpr int32_t kSetSizeCommand = 2;
constexpr int32_t kGetCameraControlCommand = 3;
constexpr int32_t kSetCameraControlCommand = 4;
constexpr int32_t kGetImagePropertyCommand = 5;
constexpr int32_t kSetImagePropertyCommand = 6;

// Reply record types.
constexpr int32_t kSizeRecord = 0;
constexpr int32_t kJpegRecord = 1;
constexpr int32_t kCameraControlRecord = 3;
constexpr int32_t kImagePropertyRecord = 5;

// One request as the server received it.
struct FrameRequest {
  std::string raw;            // length prefix and body, as received
  std::string prefix;         // the 4 bytes of the length prefix
  int announced = -1;         // the prefix read as a decimal number
  int32_t type = -1;
  int32_t dataLength = -1;
  std::string data;
  int32_t streamCode = -1;
  int32_t streamRecordLength = -1;  // the stream record's length field
  std::string streamRecordData;     // its data bytes
  bool wellFormed = false;    // prefix, lengths and layout agree
  size_t connection = 0;      // 1 for the first connection accepted, and so on
};

struct FrameRecord {
  int32_t type = 0;
  std::string data;
};

// The answer to one request in place of the camera's own.
struct FrameReplyScript {
  static constexpr size_t kNever = static_cast<size_t>(-1);

  std::vector<FrameRecord> records;
  bool hasLengthText = false;  // send lengthText as the 12-byte length field
  std::string lengthText;      // padded with zero bytes (cut at 12)
  std::string raw;             // when not empty: these bytes instead, then close
  int delayMs = 0;             // pause before the reply
  bool stall = false;          // never answer; hold the connection until it ends
  size_t closeAfterBytes = kNever;  // cut the connection after this many reply bytes
  bool closeAfter = false;     // close the connection after the reply
};

// The reply bytes for `records`: the body's length as text, then the body.
std::string EncodeFrameReply(const std::vector<FrameRecord>& records);
// A record's bytes: type, length, data.
std::string EncodeFrameRecord(const FrameRecord& record);
// A JPEG of width x height whose upper half has one colour and lower half
// another (blue, green, red).
std::string MakeFrameJpeg(int width, int height, std::array<uint8_t, 3> top,
                          std::array<uint8_t, 3> bottom);

class FrameSimServer {
 public:
  using Six = std::array<int, 6>;  // minimum, maximum, step, default, flags, current

  FrameSimServer();                    // a port the system picks
  explicit FrameSimServer(uint16_t port);  // that port (a server started again)
  ~FrameSimServer();
  FrameSimServer(const FrameSimServer&) = delete;
  FrameSimServer& operator=(const FrameSimServer&) = delete;

  uint16_t port() const { return acceptor_->port(); }
  // "127.0.0.1:<port>", the text the source takes as its device id.
  std::wstring Address() const;

  // ---- The camera.
  void SetSizes(std::vector<std::pair<int, int>> sizes);
  void SetFrameSize(int width, int height);  // of the generated frames (default 64 x 48)
  std::pair<int, int> FrameSize() const;
  // Frames are these bytes instead of generated pictures (empty: generated).
  void SetFrameJpeg(std::string jpeg);
  // Colours of the generated frames' upper and lower halves (blue, green, red).
  void SetFrameColours(std::array<uint8_t, 3> top, std::array<uint8_t, 3> bottom);
  // Pause before each frame reply (default 5 ms, a fast camera).
  void SetFrameDelay(int ms);
  // Six values of a camera control (kGetCameraControlCommand) or an image
  // property (kGetImagePropertyCommand); a property without values gets an
  // empty reply.
  void SetProperty(int32_t readCommand, int property, Six values);
  Six Property(int32_t readCommand, int property) const;
  // A read's reply text instead of the six values (fewer or malformed numbers).
  void SetPropertyText(int32_t readCommand, int property, std::string text);

  // ---- Scripts. The next request of `commandType` (any type with -1) gets
  // `reply` instead of the camera's answer, in the order enqueued.
  void Enqueue(FrameReplyScript reply, int32_t commandType = -1);

  // ---- What happened.
  std::vector<FrameRequest> Requests() const;
  std::vector<FrameRequest> RequestsOfType(int32_t type) const;
  // Waits until `count` requests (of `type`, any with -1) were received.
  bool WaitForRequests(size_t count, int timeoutMs, int32_t type = -1) const;
  size_t connections() const;
  size_t openConnections() const;
  // Waits until no connection is open.
  bool WaitForNoConnections(int timeoutMs) const;
  size_t framesSent() const;
  bool WaitForFramesSent(size_t count, int timeoutMs) const;
  // Cuts every open connection; the server goes on listening.
  void DropConnections();

 private:
  void Accept(int fd);
  void Serve(int fd, size_t id);
  bool ReadRequest(int fd, size_t id, FrameRequest* request);
  bool ReadExact(int fd, char* buffer, size_t size);
  bool WriteAll(int fd, const std::string& bytes);
  bool Pause(int fd, int ms);
  bool TakeScript(int32_t type, FrameReplyScript* script);
  std::string CameraReply(const FrameRequest& request);
  void Record(const FrameRequest& request);

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::pair<int, int>> sizes_;
  int frameWidth_ = 64;
  int frameHeight_ = 48;
  std::string frameJpeg_;
  std::array<uint8_t, 3> top_{200, 40, 20};
  std::array<uint8_t, 3> bottom_{20, 40, 200};
  int frameDelayMs_ = 5;
  std::map<std::pair<int32_t, int>, Six> properties_;
  std::map<std::pair<int32_t, int>, std::string> propertyTexts_;
  std::deque<std::pair<int32_t, FrameReplyScript>> scripts_;
  std::vector<FrameRequest> requests_;
  size_t connections_ = 0;
  std::set<int> open_;
  size_t framesSent_ = 0;

  std::vector<std::thread> workers_;
  std::unique_ptr<LoopbackAcceptor> acceptor_;  // started last: it calls Accept
};

}  // namespace ck_sim
