/*
 * Turns the formats, sizes and frame intervals that a V4L2 driver lists into StreamCap entries,
 * and converts subtypes and intervals back for starting a stream. CapsForFormats builds one entry
 * per format and size through CapForSize. The functions work on plain values and touch no device.
 */
#include "capture/v4l2/v4l2_formats.h"

#include <linux/videodev2.h>

#include <numeric>

namespace w32 {
namespace capture {
namespace v4l2 {

bool SubtypeForPixelFormat(uint32_t pixelFormat, GUID* subtype) {
  switch (pixelFormat) {
    case V4L2_PIX_FMT_YUYV:
      *subtype = MEDIASUBTYPE_YUY2;
      return true;
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG:
      *subtype = MEDIASUBTYPE_MJPG;
      return true;
    default:
      return false;
  }
}

uint32_t PixelFormatForSubtype(const GUID& subtype) {
  if (IsEqualGUID(subtype, MEDIASUBTYPE_YUY2)) return V4L2_PIX_FMT_YUYV;
  if (IsEqualGUID(subtype, MEDIASUBTYPE_MJPG)) return V4L2_PIX_FMT_MJPEG;
  return 0;
}

REFERENCE_TIME IntervalFromFraction(const Fraction& f) {
  if (f.numerator == 0 || f.denominator == 0) return 0;
  // Half the denominator is added to round to nearest: 1001/30000 gives 333667. The 64-bit product
  // cannot overflow, as 2^32 times 10^7 stays well below 2^64.
  return static_cast<REFERENCE_TIME>((static_cast<uint64_t>(f.numerator) * UNITS + f.denominator / 2) /
                                     f.denominator);
}

Fraction FractionFromInterval(REFERENCE_TIME interval) {
  if (interval <= 0) return {};
  uint64_t n = static_cast<uint64_t>(interval), d = UNITS;
  // 400000 reduces to 1/25. A rounded interval does not: 333333 stays 333333/10000000 and does not
  // return to 1/30.
  uint64_t g = std::gcd(n, d);
  return {static_cast<uint32_t>(n / g), static_cast<uint32_t>(d / g)};
}

StreamCap CapForSize(const GUID& subtype, const FrameSizeOption& size) {
  StreamCap cap;
  cap.majortype = MEDIATYPE_Video;
  cap.subtype = subtype;
  cap.width = static_cast<LONG>(size.width);
  cap.height = static_cast<LONG>(size.height);
  for (const Fraction& f : size.intervals) {
    REFERENCE_TIME t = IntervalFromFraction(f);
    if (t <= 0) continue;
    // Zero means that no interval has been taken yet. The offers 1/30 and 1/15 give 333333 and
    // 666667, in whatever order they come.
    if (cap.minInterval == 0 || t < cap.minInterval) cap.minInterval = t;
    if (t > cap.maxInterval) cap.maxInterval = t;
  }
  if (cap.minInterval == 0) cap.minInterval = cap.maxInterval = UNITS / 30;
  return cap;
}

std::vector<StreamCap> CapsForFormats(const std::vector<FormatOption>& formats) {
  std::vector<StreamCap> caps;
  for (const FormatOption& format : formats) {
    GUID subtype;
    if (!SubtypeForPixelFormat(format.pixelFormat, &subtype)) continue;
    // A format without sizes adds no entry, and V4l2Device::Open rejects a device whose whole list
    // is empty.
    for (const FrameSizeOption& size : format.sizes) caps.push_back(CapForSize(subtype, size));
  }
  return caps;
}

}  // namespace v4l2
}  // namespace capture
}  // namespace w32
