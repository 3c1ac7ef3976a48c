// One open V4L2 video node: its formats, its controls, and an mmap stream
// read by a thread of its own. V4L2 cameras have no still output here.
#pragma once

#include "capture/backend.h"
#include "capture/v4l2/v4l2_sysfs.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace w32 {
namespace capture {
namespace v4l2 {

// A file descriptor closed with its owner.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The HRESULT for an errno, through the layer's one errno table.
HRESULT HresultFromErrno(int err);

class V4l2Device : public BackendDevice {
 public:
  // Opens and checks the node; null with the reason in `result`.
  static std::unique_ptr<V4l2Device> Open(const std::string& devnode, HRESULT* result);
  ~V4l2Device() override;

  // Formats and sizes the driver lists (YUYV and MJPEG only).
  std::vector<StreamCap> Caps() const { return caps_; }
  HRESULT GetRange(ControlParams* params) const;
  HRESULT GetControl(ControlParams* params) const;
  HRESULT SetControl(const ControlParams& params);
  HRESULT Start(const StreamFormat& format, StreamSink* sink);
  HRESULT Stop();

 private:
  struct Buffer {
    void* data = nullptr;
    size_t length = 0;
  };

  explicit V4l2Device(UniqueFd fd) : fd_(std::move(fd)) {}
  void ReadCaps();
  void StreamLoop(StreamSink* sink);
  void ReleaseBuffers();

  UniqueFd fd_;
  std::vector<StreamCap> caps_;
  std::vector<Buffer> buffers_;
  UniqueFd wake_;  // eventfd that ends the streaming thread
  REFERENCE_TIME interval_ = 0;
  std::thread thread_;
};

}  // namespace v4l2
}  // namespace capture
}  // namespace w32
