// One open virtual camera: its controls, and its capture and still streams,
// each on a thread of its own.
#pragma once

#include "capture/backend.h"
#include "capture/virtual/camera_description.h"
#include "capture/virtual/picture.h"
#include "capture/virtual/shared_camera.h"
#include "capture/virtual/virtual_source.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace w32 {
namespace capture {
namespace virtualcam {

class VirtualDevice : public VirtualSource {
 public:
  VirtualDevice(CameraDescription description, std::shared_ptr<SharedCamera> shared);
  ~VirtualDevice() override;  // ends both streams

  HRESULT GetCaps(PinKind pin, std::vector<StreamCap>* caps) const override;
  HRESULT GetRange(ControlParams* params) const override;
  HRESULT GetControl(ControlParams* params) const override;
  HRESULT SetControl(const ControlParams& params) override;
  HRESULT Start(PinKind pin, const StreamFormat& format, StreamSink* sink) override;
  HRESULT Stop(PinKind pin) override;
  HRESULT TriggerStill() override;

 private:
  struct Stream {
    std::thread thread;
    StreamFormat format;
    StreamSink* sink = nullptr;
    bool stopping = false;
    bool running() const { return thread.joinable(); }
  };

  void CaptureLoop();
  void StillLoop();
  // The picture frame `n` shows, at the given size.
  BgrPicture PictureFor(int64_t n, int width, int height);
  int BrightnessOffset() const;
  // Waits until `until` or a stop of `stream`; false when stopped.
  bool WaitUntil(const Stream& stream, std::chrono::steady_clock::time_point until);
  void WaitForStop(const Stream& stream);
  void LoseDevice();

  const CameraDescription description_;
  const std::shared_ptr<SharedCamera> shared_;

  std::mutex mutex_;  // guards the streams' control fields and the requests
  std::condition_variable wake_;
  Stream capture_;
  Stream still_;
  std::deque<bool> stillRequests_;  // true: asked by a trigger
  bool lost_ = false;
  std::atomic<int64_t> captureFrame_{0};
};

}  // namespace virtualcam
}  // namespace capture
}  // namespace w32
