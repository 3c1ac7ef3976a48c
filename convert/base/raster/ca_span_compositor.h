// Draws what a rasteriser has collected into a 24- or 32-bit bitmap
// (formats 5, 6 and 7) in one colour, through a clip region: spans are cut
// to the region's box and, for a mask region, each pixel's coverage is
// scaled by the mask byte. Other formats are left untouched.
#pragma once

#include <cstdint>

#include "base/raster/ca_rasterizer.h"

class CCA_ClipRgn;
class CCA_Dib;

// clip may be null (the whole bitmap).
void CA_RenderSpans(CA_Rasterizer& ras, CCA_Dib& dib, const CCA_ClipRgn* clip, uint32_t argb);
