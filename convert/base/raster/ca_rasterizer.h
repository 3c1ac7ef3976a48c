// The rasteriser behind every fill, stroke and clip mask: AGG's scanline
// rasteriser on its 1/256-pixel grid, clipping in double precision so that
// far-away coordinates are cut before they reach the integer grid.
#pragma once

#include <agg_rasterizer_scanline_aa.h>
#include <agg_scanline_u.h>

#include "base/cca_rect.h"

using CA_Rasterizer = agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl>;
using CA_Scanline = agg::scanline_u8;

// Bound for the rasterisers of the region unions, which would otherwise run
// without a clip box: a mask of this box stays under the bitmap size cap.
constexpr int kCA_UnclippedBound = 16384;

// Sets the rasteriser's clip box to the rectangle.
inline void CA_SetClipBox(CA_Rasterizer& ras, const CCA_Rect& box) {
  ras.clip_box(box.left, box.top, box.right, box.bottom);
}

// The box that stands in for "no clip box".
inline CCA_Rect CA_UnclippedBox() {
  return CCA_Rect(-kCA_UnclippedBound, -kCA_UnclippedBound, kCA_UnclippedBound, kCA_UnclippedBound);
}
