// An open backend device, closed when the handle goes.
#pragma once

#include "capture/backend.h"

namespace w32 {
namespace capture {

// Sole owner of an open device: it can be moved but not copied, so the device is closed once. A
// null device_ means nothing is open, whatever backend_ says.
class DeviceHandle {
 public:
  DeviceHandle() = default;
  DeviceHandle(int backend, BackendDevice* device) : backend_(backend), device_(device) {}
  ~DeviceHandle() { Close(); }
  DeviceHandle(DeviceHandle&& other) noexcept : backend_(other.backend_), device_(other.device_) {
    other.device_ = nullptr;
  }
  DeviceHandle& operator=(DeviceHandle&& other) noexcept {
    if (this != &other) {
      // The device held so far is closed before its fields are overwritten, while backend_ still
      // names the backend it belongs to.
      Close();
      backend_ = other.backend_;
      device_ = other.device_;
      other.device_ = nullptr;
    }
    return *this;
  }
  DeviceHandle(const DeviceHandle&) = delete;
  DeviceHandle& operator=(const DeviceHandle&) = delete;

  // Opens the listed device; the backend's failure code otherwise.
  static HRESULT Open(const DeviceEntry& entry, DeviceHandle* out) {
    // The device starts null and is filled in by the backend. On failure *out keeps what it had;
    // on success the move assignment closes any earlier device.
    OpenDeviceParams params{&entry, nullptr};
    HRESULT hr = CallBackend(entry.backend, kOpenDevice, &params);
    if (FAILED(hr)) return hr;
    *out = DeviceHandle(entry.backend, params.device);
    return S_OK;
  }

  HRESULT Call(BackendCall call, void* params) const { return CallBackend(backend_, call, params); }
  BackendDevice* get() const { return device_; }
  explicit operator bool() const { return device_ != nullptr; }

 private:
  void Close() {
    if (!device_) return;
    CloseDeviceParams params{device_};
    CallBackend(backend_, kCloseDevice, &params);
    device_ = nullptr;
  }

  int backend_ = -1;
  BackendDevice* device_ = nullptr;
};

}  // namespace capture
}  // namespace w32
