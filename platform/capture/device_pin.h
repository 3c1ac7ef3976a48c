// An output pin of a capture filter: the formats the device offers on it
// (IAMStreamConfig) and the stream that feeds it while the filter runs.
#pragma once

#include "capture/device_handle.h"
#include "capture/output_pin.h"

#include <w32/capture/property_pages.h>
#include <w32/capture/stream_config.h>

#include <vector>

namespace w32 {
namespace capture {

class DevicePin : public OutputPin,
                  public IAMStreamConfig,
                  public ISpecifyPropertyPages,
                  public StreamSink {
 public:
  DevicePin(FilterCore* filter, const DeviceHandle* device, PinKind kind,
            std::vector<StreamCap> caps);

  STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
    return PinBase::QueryInterface(riid, object);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return PinBase::AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return PinBase::Release(); }

  // IAMStreamConfig
  STDMETHODIMP SetFormat(AM_MEDIA_TYPE* type) override;
  STDMETHODIMP GetFormat(AM_MEDIA_TYPE** type) override;
  STDMETHODIMP GetNumberOfCapabilities(int* count, int* size) override;
  STDMETHODIMP GetStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps) override;

  // ISpecifyPropertyPages: the format page.
  STDMETHODIMP GetPages(CAUUID* pages) override;

  PinKind kind() const { return kind_; }
  bool audio() const {
    return !caps_.empty() && IsEqualGUID(caps_[0].majortype, MEDIATYPE_Audio);
  }
  const std::vector<StreamCap>& caps() const { return caps_; }

  // Called by the filter under its lock.
  HRESULT StartStream();
  void StopStream();
  bool streaming() const { return streaming_; }
  // The frame interval of the running stream (0 when not streaming).
  REFERENCE_TIME StreamInterval() const { return streaming_ ? interval_ : 0; }

 protected:
  HRESULT CheckMediaType(const AM_MEDIA_TYPE& type) override;
  HRESULT GetMediaType(int position, MediaType* type) override;
  void* QueryMore(REFIID riid) override;

 private:
  // StreamSink, on the backend's streaming thread.
  void OnFrame(const BYTE* data, size_t length, REFERENCE_TIME start,
               REFERENCE_TIME stop) override;
  void OnDeviceLost(bool removed) override;
  void OnStreamError(HRESULT error) override;

  // The type `type` asks for, adjusted to the capability's frame interval
  // range; false when no capability matches.
  bool Negotiate(const AM_MEDIA_TYPE& type, MediaType* adjusted) const;

  const DeviceHandle* device_;
  const PinKind kind_;
  const std::vector<StreamCap> caps_;
  MediaType format_;  // set by SetFormat; empty: the first capability
  bool streaming_ = false;
  REFERENCE_TIME interval_ = 0;
};

}  // namespace capture
}  // namespace w32
