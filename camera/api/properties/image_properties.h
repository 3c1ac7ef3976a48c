// The capture settings a caller tunes by number: resolution in dots per
// inch, JPEG quality, enhancement, perspective correction and cut margin.
#pragma once

#include "api/settings/device_settings.h"

namespace mvcam {

// Image property numbers.
enum ImageProperty {
  kPropertyDpi = 0,          // both resolutions
  kPropertyXDpi = 1,
  kPropertyYDpi = 2,
  kPropertyJpegQuality = 3,
  kPropertyEnhance = 4,
  kPropertyPerspective = 5,
  kPropertyCutMargin = 6,    // can be set, not read
};

// Checks the value against the property's range (bounds included) and
// stores it: 0, or 800 (unknown property), 801 (dpi outside 96..400), 802
// (quality outside 10..100), 803 / 805 (enhancement / perspective flag not
// 0 or 1), 808 (margin outside -20..20). A refused value changes nothing.
int SetImageProperty(DeviceSettings& settings, int property, int value);

// The value and its range, for properties 0 to 5 (property 0 reports the
// horizontal resolution); 800 for any other, with nothing written.
int GetImageProperty(const DeviceSettings& settings, int property, int& value, int& minimum, int& maximum);

}  // namespace mvcam
