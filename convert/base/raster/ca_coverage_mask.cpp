/*
 * Replays a rasteriser's collected shape as an 8-bit bitmap, one byte of coverage per pixel.
 * CA_RasterBounds both measures the shape and restarts its sweep, so CA_RenderCoverageMask calls
 * it first, cuts the result to the wanted rectangle and then copies the spans that fall inside.
 */
#include "base/raster/ca_coverage_mask.h"

#include <algorithm>

#include "base/cca_dib.h"
#include "base/cca_point.h"

bool CA_RasterBounds(CA_Rasterizer& ras, CCA_Rect* bounds) {
  if (!ras.rewind_scanlines()) return false;
  *bounds = CCA_Rect(ras.min_x(), ras.min_y(), ras.max_x() + 1, ras.max_y() + 1);
  return !bounds->IsEmpty();
}

CCA_Dib* CA_RenderCoverageMask(CA_Rasterizer& ras, const CCA_Rect& rect, CCA_Point* origin) {
  CCA_Rect area;
  if (!CA_RasterBounds(ras, &area) || !area.Intersect(rect)) return nullptr;
  CCA_Dib* mask = new CCA_Dib();
  if (!mask->Create(area.Width(), area.Height(), CA_DIB_MASK8)) {
    delete mask;
    return nullptr;
  }
  // 255 blended over 0 at a pixel's coverage is the coverage itself.
  CA_Scanline sl;
  sl.reset(ras.min_x(), ras.max_x());
  while (ras.sweep_scanline(sl)) {
    const int y = sl.y();
    if (y < area.top || y >= area.bottom) continue;
    uint8_t* row = mask->GetScanline(y - area.top);
    unsigned spans = sl.num_spans();
    for (auto span = sl.begin(); spans--; ++span) {
      const int from = std::max(int(span->x), int(area.left));
      const int to = std::min(span->x + int(span->len), int(area.right));
      // Coverage is stored from the span's own start, so a span at 3 cut to an area starting at 5
      // skips two entries.
      const uint8_t* covers = span->covers + (from - span->x);
      for (int x = from; x < to; ++x) row[x - area.left] = *covers++;
    }
  }
  if (origin) *origin = CCA_Point(area.left, area.top);
  return mask;
}
