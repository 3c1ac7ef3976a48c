// Coverage masks for clip regions: what a rasteriser has collected,
// within a rectangle, as an 8-bit bitmap whose bytes are the pixels'
// coverage.
#pragma once

#include "base/cca_point.h"
#include "base/cca_rect.h"
#include "base/raster/ca_rasterizer.h"

class CCA_Dib;

// The rasteriser's bounds cut to rect; a new format-3 bitmap of that size
// (owned by the caller) and its top-left corner in origin, or null when
// the bounds and rect do not meet or memory runs out.
CCA_Dib* CA_RenderCoverageMask(CA_Rasterizer& ras, const CCA_Rect& rect, CCA_Point* origin);

// The rasteriser's bounds (right and bottom exclusive); false when it
// holds nothing.
bool CA_RasterBounds(CA_Rasterizer& ras, CCA_Rect* bounds);
