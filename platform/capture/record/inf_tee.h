// The infinite pin tee: one input, and as many outputs as get connected
// (there is always one free output). Every sample goes to every connected
// output, on the upstream streaming thread.
#pragma once

#include "capture/base_filter.h"
#include "capture/input_pin.h"
#include "capture/output_pin.h"

#include <memory>
#include <vector>

namespace w32 {
namespace capture {

class InfTee : public BaseFilter<> {
 public:
  InfTee();

  int PinCount() override;
  PinBase* PinAt(int index) override;

 private:
  class TeeInput : public InputPin {
   public:
    explicit TeeInput(InfTee* owner) : InputPin(owner, L"Input"), owner_(owner) {}
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

   protected:
    HRESULT CheckMediaType(const AM_MEDIA_TYPE& type) override;
    HRESULT OnReceive(IMediaSample* sample) override;

   private:
    InfTee* owner_;
  };
  class TeeOutput : public OutputPin {
   public:
    TeeOutput(InfTee* owner, std::wstring name) : OutputPin(owner, std::move(name), nullptr), owner_(owner) {}

   protected:
    HRESULT CheckMediaType(const AM_MEDIA_TYPE& type) override;
    HRESULT GetMediaType(int position, MediaType* type) override;
    HRESULT CompleteConnect(IPin* peer) override;

   private:
    InfTee* owner_;
  };

  // Outputs connected now (the filter's lock held by connections only, so
  // the streaming thread reads a list fixed while the filter runs).
  std::vector<TeeOutput*> ConnectedOutputs();
  void AddOutput();

  TeeInput input_;
  std::vector<std::unique_ptr<TeeOutput>> outputs_;
};

}  // namespace capture
}  // namespace w32
