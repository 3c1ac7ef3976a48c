// Tiling pattern facets over poppler's parsed pattern.
#include "pdf/engine/pdf_pattern.h"

#include "pdf/engine/pdf_page_internal.h"

namespace pdf_engine {

// Copies a tiling pattern's type codes, cell box, steps and matrix into plain fields. The type
// test must come first because the cast is unchecked; on false, out is left untouched.
bool DescribeTiling(const Pattern& pattern, TilingPattern* out) {
  if (pattern.type() != 1 || !out) return false;
  auto* tiling = static_cast<GfxTilingPattern*>(pattern.impl().pattern.get());
  const double* b = tiling->getBBox();
  out->tiling_type = tiling->getTilingType();
  out->paint_type = tiling->getPaintType();
  out->bbox = {b[0], b[1], b[2], b[3]};
  out->x_step = tiling->getXStep();
  out->y_step = tiling->getYStep();
  out->matrix = pattern.matrix();
  return true;
}

}  // namespace pdf_engine
