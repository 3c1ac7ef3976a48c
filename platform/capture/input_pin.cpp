#include "capture/input_pin.h"

#include <w32/capture/capture_errors.h>

namespace w32 {
namespace capture {

void* InputPin::QueryMore(REFIID riid) {
  if (IsEqualIID(riid, IID_IMemInputPin)) return static_cast<IMemInputPin*>(this);
  return nullptr;
}

STDMETHODIMP InputPin::GetAllocator(IMemAllocator** allocator) {
  if (!allocator) return E_POINTER;
  *allocator = nullptr;
  return VFW_E_NO_ALLOCATOR;
}

STDMETHODIMP InputPin::NotifyAllocator(IMemAllocator*, BOOL) { return S_OK; }

STDMETHODIMP InputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) { return E_NOTIMPL; }

STDMETHODIMP InputPin::Receive(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  if (filter()->State() == State_Stopped) return VFW_E_WRONG_STATE;
  return OnReceive(sample);
}

STDMETHODIMP InputPin::ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) {
  if (!samples || !processed) return E_POINTER;
  *processed = 0;
  HRESULT hr = S_OK;
  while (*processed < count) {
    hr = Receive(samples[*processed]);
    if (hr != S_OK) break;
    ++*processed;
  }
  return hr;
}

}  // namespace capture
}  // namespace w32
