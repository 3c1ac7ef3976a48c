// One open virtual microphone: PCM in 10 ms buffers on a thread of its own.
#pragma once

#include "capture/virtual/camera_description.h"
#include "capture/virtual/virtual_source.h"

#include <w32/capture/capture_errors.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace w32 {
namespace capture {
namespace virtualcam {

// Reports one capture format and has no controls or still pin. Start and Stop are meant for one
// controlling thread, since they test thread_ without a lock.
class VirtualMicrophone : public VirtualSource {
 public:
  explicit VirtualMicrophone(MicrophoneDescription description) : description_(std::move(description)) {}
  ~VirtualMicrophone() override;

  HRESULT GetCaps(PinKind pin, std::vector<StreamCap>* caps) const override;
  // The whole control set is refused, whatever the property, and params stay untouched.
  HRESULT GetRange(ControlParams*) const override { return E_PROP_SET_UNSUPPORTED; }
  HRESULT GetControl(ControlParams*) const override { return E_PROP_SET_UNSUPPORTED; }
  HRESULT SetControl(const ControlParams&) override { return E_PROP_SET_UNSUPPORTED; }
  HRESULT Start(PinKind pin, const StreamFormat& format, StreamSink* sink) override;
  HRESULT Stop(PinKind pin) override;
  HRESULT TriggerStill() override;

 private:
  void Loop(StreamSink* sink);

  // Constant after construction, so the loop reads it without locking.
  const MicrophoneDescription description_;
  std::mutex mutex_;
  std::condition_variable wake_;
  // Set by Stop under mutex_ and read by the loop's wait.
  bool stopping_ = false;
  // Joinable means the stream is running.
  std::thread thread_;
};

}  // namespace virtualcam
}  // namespace capture
}  // namespace w32
