// How the image and camera controls map onto V4L2 controls.
#pragma once

#include "capture/backend.h"

#include <cstdint>

namespace w32 {
namespace capture {
namespace v4l2 {

enum class ValueScale {
  kSame,          // the V4L2 value as it is
  kExposureLog2,  // log2 of seconds here; 100 us units in V4L2
};

struct ControlMapping {
  uint32_t id = 0;       // the V4L2 control with the value
  uint32_t autoId = 0;   // the V4L2 control of its automatic mode, 0: none
  int32_t autoOn = 1;    // values of autoId for automatic and manual
  int32_t autoOff = 0;
  ValueScale scale = ValueScale::kSame;
};

// False for a property without a V4L2 counterpart.
bool MapControl(ControlSet set, LONG property, ControlMapping* mapping);

// Exposure: V4L2 100 us units to log2 seconds (rounded) and back.
LONG ExposureLog2FromV4l2(int32_t units);
int32_t ExposureV4l2FromLog2(LONG log2Seconds);

// The range as the controls report it, from the V4L2 range.
ControlRange MapRange(const ControlMapping& mapping, int32_t min, int32_t max, int32_t step,
                      int32_t defaultValue, bool hasAuto);
LONG ToControlValue(const ControlMapping& mapping, int32_t v4l2Value);
// The V4L2 value for a control value, clamped to the V4L2 range.
int32_t ToV4l2Value(const ControlMapping& mapping, LONG value, int32_t min, int32_t max);

}  // namespace v4l2
}  // namespace capture
}  // namespace w32
