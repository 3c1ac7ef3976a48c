// The null renderer: takes every sample and drops it.
#pragma once

#include "capture/base_filter.h"
#include "capture/input_pin.h"

#include <mutex>

namespace w32 {
namespace capture {

class NullRenderer : public BaseFilter<> {
 public:
  NullRenderer();

  int PinCount() override { return 1; }
  PinBase* PinAt(int index) override { return index == 0 ? &input_ : nullptr; }

 protected:
  HRESULT OnPause(FILTER_STATE from) override;
  HRESULT OnRun() override;
  HRESULT OnStop() override;

 private:
  class RendererInput : public InputPin {
   public:
    explicit RendererInput(NullRenderer* owner) : InputPin(owner, L"In"), owner_(owner) {}
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;

   protected:
    HRESULT CheckMediaType(const AM_MEDIA_TYPE&) override { return S_OK; }
    HRESULT OnReceive(IMediaSample*) override { return S_OK; }

   private:
    NullRenderer* owner_;
  };

  // A source's thread starts streaming when the graph pauses, so a short
  // stream can end before the graph runs this renderer: the end is kept
  // and completes the graph when it runs. Its own lock, as streaming
  // threads never take the filter's.
  std::mutex endLock_;
  FILTER_STATE phase_ = State_Stopped;  // under endLock_
  bool ended_ = false;                  // under endLock_
  RendererInput input_;
};

}  // namespace capture
}  // namespace w32
