// Stretching a block of pixels: the four stretch modes of StretchBlt.
#pragma once

#include "gdi/pixel_view.h"

#include <cstdint>
#include <vector>

namespace w32 {
namespace gdi {

enum class StretchMode {
  AndScans = 1,   // BLACKONWHITE: pixels that shrink together are ANDed
  OrScans = 2,    // WHITEONBLACK: ... ORed
  Nearest = 3,    // COLORONCOLOR: the nearest source pixel
  Halftone = 4,   // HALFTONE: the average of the source area, by coverage
};

struct ResampledBlock {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // BGRA, row by row
  std::vector<uint8_t> valid;    // 0 where the source area lies outside the source
};

// Resamples the source rectangle (sx, sy, sw, sh) of `src` (it may reach
// outside the source) to dw x dh pixels. All sizes positive.
ResampledBlock Resample(const PixelView& src, int sx, int sy, int sw, int sh, int dw, int dh,
                        StretchMode mode);

}  // namespace gdi
}  // namespace w32
