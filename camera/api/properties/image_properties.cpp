/*
 * Checks a numbered setting against one table of ranges, then stores it in or reads it from the
 * caller's DeviceSettings. Setting and reading share the table, so the limits reported are the
 * limits enforced. The table is indexed by property number, so its rows must stay in the order of
 * the enum.
 */
#include "api/properties/image_properties.h"

#include "api/frame/error_codes.h"

namespace mvcam {

namespace {

// Both bounds are allowed values; refusal is the error code for a value outside them.
struct Range {
  int minimum, maximum, refusal;
};

// By property number 0 to 6.
constexpr Range kRanges[] = {
    {96, 400, err::kBadDpi},         {96, 400, err::kBadDpi},        {96, 400, err::kBadDpi},
    {10, 100, err::kBadJpegQuality}, {0, 1, err::kBadEnhanceFlag},   {0, 1, err::kBadPerspectiveFlag},
    {-20, 20, err::kBadCutMargin},
};

// The default branch answers for perspective alone, so the caller must have ruled out the cut
// margin and unknown numbers.
int ValueOf(const DeviceSettings& s, int property) {
  switch (property) {
    case kPropertyDpi:
    case kPropertyXDpi:
      return s.xDpi;
    case kPropertyYDpi:
      return s.yDpi;
    case kPropertyJpegQuality:
      return s.jpegQuality;
    case kPropertyEnhance:
      return s.enhance;
    default:
      return s.perspective;
  }
}

}  // namespace

int SetImageProperty(DeviceSettings& s, int property, int value) {
  // Comes before the table lookup, which would otherwise read outside kRanges.
  if (property < kPropertyDpi || property > kPropertyCutMargin) return err::kBadImageProperty;
  const Range& range = kRanges[property];
  if (value < range.minimum || value > range.maximum) return range.refusal;
  switch (property) {
    case kPropertyDpi:
      s.xDpi = s.yDpi = value;
      break;
    case kPropertyXDpi:
      s.xDpi = value;
      break;
    case kPropertyYDpi:
      s.yDpi = value;
      break;
    case kPropertyJpegQuality:
      s.jpegQuality = value;
      break;
    case kPropertyEnhance:
      s.enhance = value;
      break;
    case kPropertyPerspective:
      // The range check has left only 0 or 1, so the narrowing loses nothing.
      s.perspective = static_cast<uint8_t>(value);
      break;
    default:
      s.cutMargin = value;
      break;
  }
  return err::kOk;
}

int GetImageProperty(const DeviceSettings& s, int property, int& value, int& minimum, int& maximum) {
  // Stops one short of the setter's limit: the cut margin has a table row but is not readable.
  if (property < kPropertyDpi || property > kPropertyPerspective) return err::kBadImageProperty;
  value = ValueOf(s, property);
  minimum = kRanges[property].minimum;
  maximum = kRanges[property].maximum;
  return err::kOk;
}

}  // namespace mvcam
