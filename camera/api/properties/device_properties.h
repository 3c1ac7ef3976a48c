// What a caller can change on a started camera slot by number: the pixel
// format preference, the preview's zoom, and the camera's image and camera
// controls.
#pragma once

#include "api/session/slot_holder.h"
#include "api/settings/device_settings.h"

namespace mvcam {

// Device property numbers.
constexpr int kPropertyPreferMjpg = 0;    // 1 MJPG at the next start, else YUY2
constexpr int kPropertyWheelZoom = 1;     // mouse wheel zooms the preview
constexpr int kPropertyZoomStep = 2;      // 1 zooms in one step, else out
constexpr int kPropertyVideoProcAmp = 100;  // 100 to 109: brightness ... gain
constexpr int kPropertyCameraControl = 200;  // 200 to 206: pan ... focus

// 0, or 2500 (no such property), 2501 / 2502 (the source refused the image
// or camera control). The holder must not be null.
int SetDeviceProperty(SlotHolder& holder, DeviceSettings& settings, int property, int value);

}  // namespace mvcam
