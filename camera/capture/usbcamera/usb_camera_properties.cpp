// CUSBCamra: image properties (VideoProcAmp) and camera controls.
#include "capture/usbcamera/usb_camera.h"

namespace {

// minimum + step x ((value - minimum) / step), in integer division.
LONG SnapDown(LONG value, LONG min, LONG step) {
  if (step <= 0) step = 1;  // a device that reports no step has a step of one
  return min + step * ((value - min) / step);
}

}  // namespace

template <class Controls>
HRESULT CUSBCamra::ControlsOf(w32::ComPtr<Controls>* controls) {
  CreateCaptureGraph();
  if (!camera_) return E_POINTER;
  return FAILED(camera_.As(controls)) ? E_FAIL : S_OK;
}

// A read goes through GetRange first: a property the device does not know
// fails there rather than in Get.
template <class Controls>
HRESULT CUSBCamra::ReadControl(LONG property, LONG* value, LONG* flags) {
  w32::ComPtr<Controls> controls;
  HRESULT hr = ControlsOf(&controls);
  if (FAILED(hr)) return hr;
  LONG min, max, step, def, caps;
  if (FAILED(hr = controls->GetRange(property, &min, &max, &step, &def, &caps))) return hr;
  return controls->Get(property, value, flags);
}

template <class Controls>
HRESULT CUSBCamra::ReadControlRange(LONG property, LONG* min, LONG* max, LONG* step,
                                    LONG* defaultValue, LONG* flags) {
  w32::ComPtr<Controls> controls;
  HRESULT hr = ControlsOf(&controls);
  if (FAILED(hr)) return hr;
  return controls->GetRange(property, min, max, step, defaultValue, flags);
}

HRESULT CUSBCamra::SetVideoProcAmp(LONG property, LONG* value) {
  if (!value) return E_POINTER;
  w32::ComPtr<IAMVideoProcAmp> amp;
  HRESULT hr = ControlsOf(&amp);
  if (FAILED(hr)) return hr;
  LONG min, max, step, def, caps;
  if (FAILED(hr = amp->GetRange(property, &min, &max, &step, &def, &caps))) return hr;
  if (*value < min || *value > max) {
    *value = def;
    hr = amp->Set(property, def, VideoProcAmp_Flags_Manual);
    if (*value < min || *value > max) return hr;
  }
  // A value inside the range is meant as that value: applied manually.
  *value = SnapDown(*value, min, step);
  return amp->Set(property, *value, VideoProcAmp_Flags_Manual);
}

HRESULT CUSBCamra::GetVideoProcAmp(LONG property, LONG* value, LONG* flags) {
  return ReadControl<IAMVideoProcAmp>(property, value, flags);
}

HRESULT CUSBCamra::GetVideoProcAmpRange(LONG property, LONG* min, LONG* max, LONG* step,
                                        LONG* defaultValue, LONG* flags) {
  return ReadControlRange<IAMVideoProcAmp>(property, min, max, step, defaultValue, flags);
}

// Outside the range the control goes automatic; inside, the value snapped
// to the step grid is applied manually.
HRESULT CUSBCamra::SetCameraControl(LONG property, LONG value) {
  w32::ComPtr<IAMCameraControl> control;
  HRESULT hr = ControlsOf(&control);
  if (FAILED(hr)) return hr;
  LONG min, max, step, def, caps;
  if (FAILED(hr = control->GetRange(property, &min, &max, &step, &def, &caps))) return hr;
  if (value < min || value > max) return control->Set(property, value, CameraControl_Flags_Auto);
  return control->Set(property, SnapDown(value, min, step), CameraControl_Flags_Manual);
}

HRESULT CUSBCamra::GetCameraControl(LONG property, LONG* value, LONG* flags) {
  return ReadControl<IAMCameraControl>(property, value, flags);
}

HRESULT CUSBCamra::GetCameraControlRange(LONG property, LONG* min, LONG* max, LONG* step,
                                         LONG* defaultValue, LONG* flags) {
  return ReadControlRange<IAMCameraControl>(property, min, max, step, defaultValue, flags);
}
