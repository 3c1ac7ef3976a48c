// An input pin that takes samples through IMemInputPin.
#pragma once

#include "capture/pin_base.h"

namespace w32 {
namespace capture {

class InputPin : public PinBase, public IMemInputPin {
 public:
  InputPin(FilterCore* filter, std::wstring name)
      : PinBase(filter, std::move(name), PINDIR_INPUT, nullptr) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    return PinBase::QueryInterface(riid, object);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return PinBase::AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return PinBase::Release(); }

  // IMemInputPin
  STDMETHODIMP GetAllocator(IMemAllocator** allocator) override;
  STDMETHODIMP NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
  STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) override;
  // Refuses samples while the filter is stopped; else OnReceive.
  STDMETHODIMP Receive(IMediaSample* sample) override;
  STDMETHODIMP ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) override;
  STDMETHODIMP ReceiveCanBlock() override { return S_FALSE; }

 protected:
  // On the streaming thread.
  virtual HRESULT OnReceive(IMediaSample* sample) = 0;
  void* QueryMore(REFIID riid) override;
};

}  // namespace capture
}  // namespace w32
