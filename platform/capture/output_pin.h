// An output pin that delivers samples to the connected input's
// IMemInputPin on the calling (streaming) thread.
#pragma once

#include "capture/pin_base.h"

namespace w32 {
namespace capture {

class OutputPin : public PinBase {
 public:
  OutputPin(FilterCore* filter, std::wstring name, const GUID* category)
      : PinBase(filter, std::move(name), PINDIR_OUTPUT, category) {}

  // VFW_E_NOT_CONNECTED without a connection; else the input's answer.
  HRESULT Deliver(IMediaSample* sample);
  // Wraps the bytes in a sample for this one delivery.
  HRESULT DeliverBuffer(const BYTE* data, size_t length, REFERENCE_TIME start,
                        REFERENCE_TIME stop);
  HRESULT DeliverEndOfStream();

 protected:
  HRESULT CompleteConnect(IPin* peer) override;
  void BreakConnect() override;

 private:
  ComPtr<IMemInputPin> input_;  // set while connected (the filter stopped)
};

}  // namespace capture
}  // namespace w32
