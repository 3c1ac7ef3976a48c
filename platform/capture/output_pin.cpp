/*
 * Passes samples to the connected input directly on the calling thread. CompleteConnect fetches
 * the transport interface that Deliver uses, and BreakConnect drops it. No lock is taken here;
 * this relies on PinBase changing connections only while the filter is stopped.
 */
#include "capture/output_pin.h"

#include "capture/media_sample.h"

#include <w32/capture/capture_errors.h>

namespace w32 {
namespace capture {

HRESULT OutputPin::CompleteConnect(IPin* peer) {
  HRESULT hr = peer->QueryInterface(IID_IMemInputPin,
                                    reinterpret_cast<void**>(input_.ReleaseAndGetAddressOf()));
  // Any failure is reported as a missing transport, and PinBase then undoes the connection.
  return FAILED(hr) ? VFW_E_NO_TRANSPORT : S_OK;
}

void OutputPin::BreakConnect() { input_ = nullptr; }

HRESULT OutputPin::Deliver(IMediaSample* sample) {
  IMemInputPin* input = input_.Get();
  if (!input) return VFW_E_NOT_CONNECTED;
  return input->Receive(sample);
}

HRESULT OutputPin::DeliverBuffer(const BYTE* data, size_t length, REFERENCE_TIME start,
                                 REFERENCE_TIME stop) {
  // Checked here too, so that no sample is built without a receiver.
  if (!input_) return VFW_E_NOT_CONNECTED;
  // Receivers get a writable pointer by the interface's shape; they must
  // not write into a buffer they were handed.
  auto sample = MakeComObject<MediaSample>(const_cast<BYTE*>(data), static_cast<LONG>(length),
                                           static_cast<LONG>(length), start, stop);
  return Deliver(sample.Get());
}

HRESULT OutputPin::DeliverEndOfStream() {
  IPin* peer = Peer();
  // The end of the stream travels through IPin, not through IMemInputPin.
  return peer ? peer->EndOfStream() : VFW_E_NOT_CONNECTED;
}

}  // namespace capture
}  // namespace w32
