/*
 * Turns a property number into a stored flag, a zoom call on the holder, or a control call on its
 * frame source, where a negative result becomes the refusal code of that number range.
 */
#include "api/properties/device_properties.h"

#include "api/frame/error_codes.h"

namespace mvcam {

int SetDeviceProperty(SlotHolder& holder, DeviceSettings& settings, int property, int value) {
  if (property == kPropertyPreferMjpg) {
    // Any value but 1 clears the preference, 2 as well as 0.
    settings.preferMjpg = value == 1;
    return err::kOk;
  }
  if (property == kPropertyWheelZoom) {
    holder.EnableWheelZoom(value);
    return err::kOk;
  }
  if (property == kPropertyZoomStep) {
    holder.Zoom(value);
    return err::kOk;
  }
  if (property >= kPropertyVideoProcAmp && property <= kPropertyVideoProcAmp + 9) {
    // The source must exist before a control can be set on it.
    holder.EnsureFrameSource();
    int32_t adjusted = value;  // the source may move it onto its range and step
    // The offset is the control's index: 109 becomes 9. Zero and positive results both count as
    // success.
    return holder.SetVideoProcAmp(property - kPropertyVideoProcAmp, adjusted) < 0 ? err::kVideoProcAmpRefused
                                                                                : err::kOk;
  }
  if (property >= kPropertyCameraControl && property <= kPropertyCameraControl + 6) {
    holder.EnsureFrameSource();
    return holder.SetCameraControl(property - kPropertyCameraControl, value) < 0 ? err::kCameraControlRefused
                                                                                : err::kOk;
  }
  return err::kBadDeviceProperty;
}

}  // namespace mvcam
