// The capture filter of one device: its capture pin, its still pin when the
// device has one, its image and camera controls and its still trigger.
// Created by a device moniker's BindToObject.
#pragma once

#include "capture/base_filter.h"
#include "capture/device_pin.h"

#include <w32/capture/camera_controls.h>
#include <w32/capture/property_pages.h>

#include <memory>

namespace w32 {
namespace capture {

class CaptureFilter : public BaseFilter<IAMVideoControl, ISpecifyPropertyPages> {
 public:
  // Opens the device; on failure `result` holds the backend's code and no
  // filter is made.
  static HRESULT Create(const DeviceEntry& entry, IBaseFilter** filter);

  ~CaptureFilter() override;

  int PinCount() override { return still_ ? 2 : 1; }
  PinBase* PinAt(int index) override;

  // IAMVideoControl
  STDMETHODIMP GetCaps(IPin* pin, LONG* caps) override;
  STDMETHODIMP SetMode(IPin* pin, LONG mode) override;
  STDMETHODIMP GetMode(IPin* pin, LONG* mode) override;
  STDMETHODIMP GetCurrentActualFrameRate(IPin* pin, LONGLONG* interval) override;
  STDMETHODIMP GetMaxAvailableFrameRate(IPin* pin, LONG index, SIZE dimensions,
                                        LONGLONG* interval) override;
  STDMETHODIMP GetFrameRateList(IPin* pin, LONG index, SIZE dimensions, LONG* count,
                                LONGLONG** list) override;

  // ISpecifyPropertyPages: the image and camera control pages.
  STDMETHODIMP GetPages(CAUUID* pages) override;

 protected:
  HRESULT OnPause(FILTER_STATE from) override;
  HRESULT OnRun() override;
  HRESULT OnStop() override;
  void* QueryMore(REFIID riid) override;

 private:
  // IAMVideoProcAmp and IAMCameraControl share method names, so each is a
  // part object with the filter's identity.
  template <class Interface, ControlSet kSet>
  class Controls : public Interface {
   public:
    explicit Controls(CaptureFilter* owner) : owner_(owner) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
      return owner_->QueryInterface(riid, object);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return owner_->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return owner_->Release(); }
    STDMETHODIMP GetRange(LONG property, LONG* min, LONG* max, LONG* step, LONG* defaultValue,
                          LONG* caps) override {
      return owner_->GetRange(kSet, property, min, max, step, defaultValue, caps);
    }
    STDMETHODIMP Set(LONG property, LONG value, LONG flags) override {
      return owner_->SetControl(kSet, property, value, flags);
    }
    STDMETHODIMP Get(LONG property, LONG* value, LONG* flags) override {
      return owner_->GetControl(kSet, property, value, flags);
    }

   private:
    CaptureFilter* owner_;
  };

  CaptureFilter(const CLSID& clsid, DeviceHandle device, std::vector<StreamCap> captureCaps,
                std::vector<StreamCap> stillCaps);

  HRESULT GetRange(ControlSet set, LONG property, LONG* min, LONG* max, LONG* step,
                   LONG* defaultValue, LONG* caps);
  HRESULT SetControl(ControlSet set, LONG property, LONG value, LONG flags);
  HRESULT GetControl(ControlSet set, LONG property, LONG* value, LONG* flags);
  DevicePin* OwnPin(IPin* pin);
  void StopStreams();

  // Declared first: the pins use it until they are gone.
  DeviceHandle device_;
  DevicePin capture_;
  std::unique_ptr<DevicePin> still_;
  LONG stillMode_ = 0;
  Controls<IAMVideoProcAmp, ControlSet::kVideoProcAmp> procAmp_;
  Controls<IAMCameraControl, ControlSet::kCameraControl> cameraControl_;
};

}  // namespace capture
}  // namespace w32
