// Halftone (area averaging) of a true-colour block, in whole numbers.
#pragma once

#include "gdi/pixel_view.h"
#include "gdi/resample.h"

#include <cstdint>
#include <vector>

namespace w32 {
namespace gdi {

// Which source pixels each destination pixel covers along one axis, and by
// how much: measured in units where a source pixel is dn long and a
// destination pixel sn long (sn source pixels from s0 map onto dn
// destination pixels), every edge lies on a whole unit. Taps
// first[d] .. first[d + 1] - 1 belong to destination index d; their
// coverages add up to `total`, less what falls outside [0, limit), which is
// left out.
struct AreaTaps {
  std::vector<int> first;
  std::vector<int> index;  // absolute source indexes
  std::vector<uint32_t> weight;
  uint64_t total = 0;
};
AreaTaps MakeAreaTaps(int s0, int sn, int dn, int limit);

// Averages the source rectangle (sx, sy, sw, sh) of a 24- or 32-bit `src`
// into out->width x out->height pixels, each source pixel weighted by how
// much of it lies under the destination pixel, rounded to the nearest value
// (halves up). Fills every pixel of `out` and answers true; answers false
// and leaves `out` alone when the source is of another depth or the
// rectangle reaches outside it.
bool AreaAverageInto(const PixelView& src, int sx, int sy, int sw, int sh, ResampledBlock* out);

}  // namespace gdi
}  // namespace w32
