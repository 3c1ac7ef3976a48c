// The null renderer: takes every sample and drops it.
#pragma once

#include "capture/base_filter.h"
#include "capture/input_pin.h"

namespace w32 {
namespace capture {

class NullRenderer : public BaseFilter<> {
 public:
  NullRenderer();

  int PinCount() override { return 1; }
  PinBase* PinAt(int index) override { return index == 0 ? &input_ : nullptr; }

 private:
  class RendererInput : public InputPin {
   public:
    explicit RendererInput(NullRenderer* owner) : InputPin(owner, L"In") {}
    STDMETHODIMP EndOfStream() override;

   protected:
    HRESULT CheckMediaType(const AM_MEDIA_TYPE&) override { return S_OK; }
    HRESULT OnReceive(IMediaSample*) override { return S_OK; }
  };

  RendererInput input_;
};

}  // namespace capture
}  // namespace w32
