// Image and camera controls of a capture filter, and its still trigger.
#pragma once

#include <w32/capture/capture_errors.h>
#include <w32/capture/filter.h>

W32_DEFINE_GUID(IID_IAMVideoProcAmp, 0xC6E13360, 0x30AC, 0x11d0, 0xA1, 0x8C, 0x00, 0xA0, 0xC9,
                0x11, 0x89, 0x56);
W32_DEFINE_GUID(IID_IAMCameraControl, 0xC6E13370, 0x30AC, 0x11d0, 0xA1, 0x8C, 0x00, 0xA0, 0xC9,
                0x11, 0x89, 0x56);
W32_DEFINE_GUID(IID_IAMVideoControl, 0x6a2e0670, 0x28e4, 0x11d0, 0xa1, 0x8c, 0x00, 0xa0, 0xc9,
                0x11, 0x89, 0x56);

enum VideoProcAmpProperty {
  VideoProcAmp_Brightness = 0,
  VideoProcAmp_Contrast = 1,
  VideoProcAmp_Hue = 2,
  VideoProcAmp_Saturation = 3,
  VideoProcAmp_Sharpness = 4,
  VideoProcAmp_Gamma = 5,
  VideoProcAmp_ColorEnable = 6,
  VideoProcAmp_WhiteBalance = 7,
  VideoProcAmp_BacklightCompensation = 8,
  VideoProcAmp_Gain = 9,
};
enum VideoProcAmpFlags { VideoProcAmp_Flags_Auto = 0x0001, VideoProcAmp_Flags_Manual = 0x0002 };

enum CameraControlProperty {
  CameraControl_Pan = 0,
  CameraControl_Tilt = 1,
  CameraControl_Roll = 2,
  CameraControl_Zoom = 3,
  CameraControl_Exposure = 4,  // log2 of seconds
  CameraControl_Iris = 5,
  CameraControl_Focus = 6,
};
enum CameraControlFlags { CameraControl_Flags_Auto = 0x0001, CameraControl_Flags_Manual = 0x0002 };

// Ranges: `caps` lists the flags the control accepts. Set with the manual
// flag applies a value inside the range (E_INVALIDARG outside it); with the
// automatic flag it hands the control to the device, which keeps the
// value it had (E_INVALIDARG when the control has no automatic mode).
// An unknown or unsupported property answers E_PROP_ID_UNSUPPORTED.
struct IAMVideoProcAmp : IUnknown {
  STDMETHOD(GetRange)(LONG property, LONG* min, LONG* max, LONG* step, LONG* defaultValue,
                      LONG* caps) PURE;
  STDMETHOD(Set)(LONG property, LONG value, LONG flags) PURE;
  STDMETHOD(Get)(LONG property, LONG* value, LONG* flags) PURE;

 protected:
  ~IAMVideoProcAmp() = default;
};

struct IAMCameraControl : IUnknown {
  STDMETHOD(GetRange)(LONG property, LONG* min, LONG* max, LONG* step, LONG* defaultValue,
                      LONG* caps) PURE;
  STDMETHOD(Set)(LONG property, LONG value, LONG flags) PURE;
  STDMETHOD(Get)(LONG property, LONG* value, LONG* flags) PURE;

 protected:
  ~IAMCameraControl() = default;
};

enum VideoControlFlags {
  VideoControlFlag_FlipHorizontal = 0x0001,
  VideoControlFlag_FlipVertical = 0x0002,
  VideoControlFlag_ExternalTriggerEnable = 0x0004,
  VideoControlFlag_Trigger = 0x0008,
};

// The still trigger: SetMode(still pin, VideoControlFlag_Trigger) asks the
// device for one still frame on that pin (when it is connected and the
// graph runs). Mode flags the pin does not offer give E_INVALIDARG.
struct IAMVideoControl : IUnknown {
  STDMETHOD(GetCaps)(IPin* pin, LONG* caps) PURE;
  STDMETHOD(SetMode)(IPin* pin, LONG mode) PURE;
  STDMETHOD(GetMode)(IPin* pin, LONG* mode) PURE;
  STDMETHOD(GetCurrentActualFrameRate)(IPin* pin, LONGLONG* interval) PURE;
  STDMETHOD(GetMaxAvailableFrameRate)(IPin* pin, LONG index, SIZE dimensions,
                                      LONGLONG* interval) PURE;
  // `list` is task memory the caller frees.
  STDMETHOD(GetFrameRateList)(IPin* pin, LONG index, SIZE dimensions, LONG* count,
                              LONGLONG** list) PURE;

 protected:
  ~IAMVideoControl() = default;
};

W32_DECLARE_IID(IAMVideoProcAmp, IID_IAMVideoProcAmp);
W32_DECLARE_IID(IAMCameraControl, IID_IAMCameraControl);
W32_DECLARE_IID(IAMVideoControl, IID_IAMVideoControl);
