// Pixel formats and frame sizes of V4L2 in the capture layer's terms.
#pragma once

#include "capture/backend.h"

#include <cstdint>
#include <vector>

namespace w32 {
namespace capture {
namespace v4l2 {

// YUYV is YUY2; MJPEG (and plain JPEG) is MJPG. False for the others.
bool SubtypeForPixelFormat(uint32_t pixelFormat, GUID* subtype);
// 0 for a subtype V4L2 cameras do not deliver here.
uint32_t PixelFormatForSubtype(const GUID& subtype);

// A frame interval as V4L2 states it: numerator / denominator seconds.
struct Fraction {
  uint32_t numerator = 0;
  uint32_t denominator = 0;
};

// 100-nanosecond units; 0 for an unusable fraction.
REFERENCE_TIME IntervalFromFraction(const Fraction& f);
// The fraction V4L2 is asked for: interval / 10^7 in lowest terms.
Fraction FractionFromInterval(REFERENCE_TIME interval);

// One frame size with the intervals the driver offers for it (discrete
// list, or the ends of a stepwise range).
struct FrameSizeOption {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<Fraction> intervals;
};

// The capability for one size: the shortest and longest interval offered
// (30 frames a second when the driver names none).
StreamCap CapForSize(const GUID& subtype, const FrameSizeOption& size);

// The capabilities of a device: its formats in driver order, each with its
// sizes in driver order. Formats without a subtype are passed over.
struct FormatOption {
  uint32_t pixelFormat = 0;
  std::vector<FrameSizeOption> sizes;
};
std::vector<StreamCap> CapsForFormats(const std::vector<FormatOption>& formats);

}  // namespace v4l2
}  // namespace capture
}  // namespace w32
