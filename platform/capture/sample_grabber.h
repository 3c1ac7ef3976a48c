// The sample grabber filter: passes samples through from its input to its
// output and shows each to a callback, optionally keeping a copy.
#pragma once

#include "capture/base_filter.h"
#include "capture/input_pin.h"
#include "capture/output_pin.h"

#include <w32/capture/sample_grabber.h>

#include <mutex>
#include <vector>

namespace w32 {
namespace capture {

class SampleGrabber : public BaseFilter<ISampleGrabber> {
 public:
  SampleGrabber();

  int PinCount() override { return 2; }
  PinBase* PinAt(int index) override;

  STDMETHODIMP SetOneShot(BOOL oneShot) override;
  STDMETHODIMP SetMediaType(const AM_MEDIA_TYPE* type) override;
  STDMETHODIMP GetConnectedMediaType(AM_MEDIA_TYPE* type) override;
  STDMETHODIMP SetBufferSamples(BOOL buffer) override;
  STDMETHODIMP GetCurrentBuffer(LONG* size, LONG* buffer) override;
  STDMETHODIMP GetCurrentSample(IMediaSample** sample) override;
  STDMETHODIMP SetCallback(ISampleGrabberCB* callback, LONG which) override;

 protected:
  HRESULT OnPause(FILTER_STATE from) override;

 private:
  class GrabberInput : public InputPin {
   public:
    explicit GrabberInput(SampleGrabber* owner) : InputPin(owner, L"Input"), owner_(owner) {}
    STDMETHODIMP EndOfStream() override;

   protected:
    HRESULT CheckMediaType(const AM_MEDIA_TYPE& type) override;
    HRESULT OnReceive(IMediaSample* sample) override { return owner_->Grab(sample); }

   private:
    SampleGrabber* owner_;
  };
  class GrabberOutput : public OutputPin {
   public:
    explicit GrabberOutput(SampleGrabber* owner) : OutputPin(owner, L"Output", nullptr), owner_(owner) {}

   protected:
    HRESULT CheckMediaType(const AM_MEDIA_TYPE& type) override;
    HRESULT GetMediaType(int position, MediaType* type) override;

   private:
    SampleGrabber* owner_;
  };

  HRESULT Grab(IMediaSample* sample);

  GrabberInput input_;
  GrabberOutput output_;

  // Settings; read on the streaming thread under settingsLock_.
  std::mutex settingsLock_;
  MediaType wanted_;
  bool oneShot_ = false;
  bool bufferSamples_ = false;
  bool shotTaken_ = false;

  std::mutex bufferLock_;
  std::vector<BYTE> buffer_;
  bool buffered_ = false;

  // Held while a callback runs, so SetCallback waits for it to end.
  std::recursive_mutex callbackLock_;
  ComPtr<ISampleGrabberCB> callback_;
  LONG which_ = 0;
};

}  // namespace capture
}  // namespace w32
