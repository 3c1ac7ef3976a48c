/*
 * Translates property numbers, ranges and values between the capture controls and V4L2. MapControl
 * comes first: it fills a ControlMapping, and the range and value functions take that mapping to
 * choose their scale. Values pass through unchanged except for exposure, which is whole powers of
 * two in seconds on one side and a linear count of 100 us units on the other. The functions keep
 * no state and do no device I/O.
 */
#include "capture/v4l2/v4l2_controls.h"

#include <w32/capture/camera_controls.h>

#include <linux/videodev2.h>

#include <algorithm>
#include <cmath>

namespace w32 {
namespace capture {
namespace v4l2 {

// The mapping is reset first, so a property that sets no autoId reports no automatic mode, and one
// that sets only autoId keeps the on and off values 1 and 0.
bool MapControl(ControlSet set, LONG property, ControlMapping* m) {
  *m = ControlMapping();
  if (set == ControlSet::kVideoProcAmp) {
    switch (property) {
      case VideoProcAmp_Brightness: m->id = V4L2_CID_BRIGHTNESS; return true;
      case VideoProcAmp_Contrast: m->id = V4L2_CID_CONTRAST; return true;
      case VideoProcAmp_Hue:
        m->id = V4L2_CID_HUE;
        m->autoId = V4L2_CID_HUE_AUTO;
        return true;
      case VideoProcAmp_Saturation: m->id = V4L2_CID_SATURATION; return true;
      case VideoProcAmp_Sharpness: m->id = V4L2_CID_SHARPNESS; return true;
      case VideoProcAmp_Gamma: m->id = V4L2_CID_GAMMA; return true;
      case VideoProcAmp_WhiteBalance:
        m->id = V4L2_CID_WHITE_BALANCE_TEMPERATURE;
        m->autoId = V4L2_CID_AUTO_WHITE_BALANCE;
        return true;
      case VideoProcAmp_BacklightCompensation: m->id = V4L2_CID_BACKLIGHT_COMPENSATION; return true;
      case VideoProcAmp_Gain:
        m->id = V4L2_CID_GAIN;
        m->autoId = V4L2_CID_AUTOGAIN;
        return true;
      default: return false;  // ColorEnable has no V4L2 control
    }
  }
  switch (property) {
    case CameraControl_Pan: m->id = V4L2_CID_PAN_ABSOLUTE; return true;
    case CameraControl_Tilt: m->id = V4L2_CID_TILT_ABSOLUTE; return true;
    case CameraControl_Zoom: m->id = V4L2_CID_ZOOM_ABSOLUTE; return true;
    case CameraControl_Exposure:
      m->id = V4L2_CID_EXPOSURE_ABSOLUTE;
      m->autoId = V4L2_CID_EXPOSURE_AUTO;
      // The exposure mode is a menu and not a switch, so the default on and off values of 1 and 0
      // do not fit.
      m->autoOn = V4L2_EXPOSURE_APERTURE_PRIORITY;
      m->autoOff = V4L2_EXPOSURE_MANUAL;
      m->scale = ValueScale::kExposureLog2;
      return true;
    case CameraControl_Iris: m->id = V4L2_CID_IRIS_ABSOLUTE; return true;
    case CameraControl_Focus:
      m->id = V4L2_CID_FOCUS_ABSOLUTE;
      m->autoId = V4L2_CID_FOCUS_AUTO;
      return true;
    default: return false;  // Roll has no V4L2 control
  }
}

LONG ExposureLog2FromV4l2(int32_t units) {
  // The logarithm needs a positive argument; zero and negative values count as one unit, which
  // gives -13.
  if (units <= 0) units = 1;
  return static_cast<LONG>(std::lround(std::log2(units * 1e-4)));
}

int32_t ExposureV4l2FromLog2(LONG log2Seconds) {
  // For example, -5 gives 10000 / 32 = 312.5, rounded to 313 units. From 18 upward the result no
  // longer fits 32 bits and is capped; from -15 downward it rounds to 0 and is raised to 1.
  double units = std::ldexp(1e4, static_cast<int>(log2Seconds));
  if (units > 2147483647.0) return 2147483647;
  return std::max<int32_t>(1, static_cast<int32_t>(std::lround(units)));
}

ControlRange MapRange(const ControlMapping& mapping, int32_t min, int32_t max, int32_t step,
                      int32_t defaultValue, bool hasAuto) {
  ControlRange range;
  // In caps and flags, bit 1 stands for automatic and bit 2 for manual; manual is reported for
  // each control.
  range.caps = 2 | (hasAuto ? 1 : 0);
  if (mapping.scale == ValueScale::kExposureLog2) {
    // Whole powers of two inside the device's range.
    range.min = static_cast<LONG>(std::ceil(std::log2(std::max(min, 1) * 1e-4) - 1e-9));
    // Rounding goes inward, so 3 to 2047 units becomes -11 to -3. The 1e-9 keeps an exact power
    // such as 625 units (-4) from being lost to floating-point error.
    range.max = static_cast<LONG>(std::floor(std::log2(std::max(max, 1) * 1e-4) + 1e-9));
    // A narrow range may hold no whole power: 3 to 4 units gives -11 and -12. It then collapses to
    // the single value -11.
    if (range.max < range.min) range.max = range.min;
    range.step = 1;
    range.defaultValue = std::clamp(ExposureLog2FromV4l2(defaultValue), range.min, range.max);
    return range;
  }
  range.min = min;
  range.max = max;
  range.step = step > 0 ? step : 1;
  range.defaultValue = defaultValue;
  return range;
}

LONG ToControlValue(const ControlMapping& mapping, int32_t v4l2Value) {
  if (mapping.scale == ValueScale::kExposureLog2) return ExposureLog2FromV4l2(v4l2Value);
  return v4l2Value;
}

int32_t ToV4l2Value(const ControlMapping& mapping, LONG value, int32_t min, int32_t max) {
  int32_t v = mapping.scale == ValueScale::kExposureLog2 ? ExposureV4l2FromLog2(value) : value;
  // Rounding can leave the device's range: -11 becomes 5 units, which a maximum of 4 brings back
  // to 4.
  return std::clamp(v, min, max);
}

}  // namespace v4l2
}  // namespace capture
}  // namespace w32
