// One open virtual microphone: PCM in 10 ms buffers on a thread of its own.
#pragma once

#include "capture/virtual/camera_spec.h"
#include "capture/virtual/virtual_source.h"

#include <w32/capture/capture_errors.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace w32 {
namespace capture {
namespace virtualcam {

class VirtualMicrophone : public VirtualSource {
 public:
  explicit VirtualMicrophone(MicrophoneSpec spec) : spec_(std::move(spec)) {}
  ~VirtualMicrophone() override;

  HRESULT GetCaps(PinKind pin, std::vector<StreamCap>* caps) const override;
  HRESULT GetRange(ControlParams*) const override { return E_PROP_SET_UNSUPPORTED; }
  HRESULT GetControl(ControlParams*) const override { return E_PROP_SET_UNSUPPORTED; }
  HRESULT SetControl(const ControlParams&) override { return E_PROP_SET_UNSUPPORTED; }
  HRESULT Start(PinKind pin, const StreamFormat& format, StreamSink* sink) override;
  HRESULT Stop(PinKind pin) override;
  HRESULT TriggerStill() override;

 private:
  void Loop(StreamSink* sink);

  const MicrophoneSpec spec_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace virtualcam
}  // namespace capture
}  // namespace w32
