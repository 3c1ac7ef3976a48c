/*
 * Clears the record to zero bytes, then writes the defaults, so the memset must come first.
 */
#include "api/settings/device_settings.h"

#include <cstring>

namespace mvcam {

void ResetDeviceSettings(DeviceSettings& s) {
  std::memset(&s, 0, sizeof s);
  s.modelType = -1;
  s.window = nullptr;
  s.xDpi = 96;
  s.yDpi = 96;
  s.state = kSlotNotStarted;
  s.cutMargin = 10;
  s.jpegQuality = 60;
  s.preferMjpg = true;
}

}  // namespace mvcam
