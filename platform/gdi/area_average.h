// Halftone (area averaging) of a true-colour block, in whole numbers.
#pragma once

#include "gdi/pixel_view.h"
#include "gdi/resample.h"

namespace w32 {
namespace gdi {

// Averages the source rectangle (sx, sy, sw, sh) of a 24- or 32-bit `src`
// into out->width x out->height pixels, each source pixel weighted by how
// much of it lies under the destination pixel, rounded to the nearest value
// (halves up). Fills every pixel of `out` and answers true; answers false
// and leaves `out` alone when the source is of another depth or the
// rectangle reaches outside it.
bool AreaAverageInto(const PixelView& src, int sx, int sy, int sw, int sh, ResampledBlock* out);

}  // namespace gdi
}  // namespace w32
