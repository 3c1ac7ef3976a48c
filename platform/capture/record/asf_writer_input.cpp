/*
 * Passes the calls on one pin to the filter, along with the pin or its stream index. The flush and
 * end marks are atomic because the filter reads them from other threads.
 */
#include "capture/record/asf_writer_input.h"

#include "capture/record/asf_writer_filter.h"

namespace w32 {
namespace capture {

AsfWriterInput::AsfWriterInput(AsfWriterFilter* owner, std::wstring name, size_t stream, bool audio)
    : InputPin(owner, std::move(name)), owner_(owner), stream_(stream), audio_(audio) {}

HRESULT AsfWriterInput::CheckMediaType(const AM_MEDIA_TYPE& type) {
  return owner_->CheckInputType(stream_, type);
}

HRESULT AsfWriterInput::OnReceive(IMediaSample* sample) {
  if (flushing()) return S_FALSE;
  return owner_->Receive(this, sample);
}

STDMETHODIMP AsfWriterInput::EndOfStream() {
  // Set first, because InputEnded counts this pin through ended().
  ended_.store(true, std::memory_order_release);
  owner_->InputEnded();
  return S_OK;
}

// Flushing drops what arrives and releases a sample waiting for its time.
STDMETHODIMP AsfWriterInput::BeginFlush() {
  // Set before the wake-up, or the woken sample would see no flush and sleep again.
  flushing_.store(true, std::memory_order_release);
  owner_->WakeWaiters();
  return S_OK;
}

STDMETHODIMP AsfWriterInput::EndFlush() {
  flushing_.store(false, std::memory_order_release);
  return S_OK;
}

}  // namespace capture
}  // namespace w32
