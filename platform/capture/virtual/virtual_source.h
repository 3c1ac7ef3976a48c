// What the virtual backend's table entries call on an open device, a
// camera or a microphone.
#pragma once

#include "capture/backend.h"

namespace w32 {
namespace capture {
namespace virtualcam {

class VirtualSource : public BackendDevice {
 public:
  virtual HRESULT GetCaps(PinKind pin, std::vector<StreamCap>* caps) const = 0;
  virtual HRESULT GetRange(ControlParams* params) const = 0;
  virtual HRESULT GetControl(ControlParams* params) const = 0;
  virtual HRESULT SetControl(const ControlParams& params) = 0;
  virtual HRESULT Start(PinKind pin, const StreamFormat& format, StreamSink* sink) = 0;
  virtual HRESULT Stop(PinKind pin) = 0;
  virtual HRESULT TriggerStill() = 0;
};

}  // namespace virtualcam
}  // namespace capture
}  // namespace w32
