// The clip region's unions with filled and stroked outlines: they need the
// rasteriser, so they live with it rather than with the region arithmetic.
#include <agg_path_storage.h>

#include <memory>

#include "base/cca_clip_rgn.h"
#include "base/cca_dib.h"
#include "base/cca_matrix.h"
#include "base/cca_path.h"
#include "base/raster/ca_coverage_mask.h"
#include "base/raster/ca_outline.h"
#include "base/raster/ca_rasterizer.h"
#include "base/raster/ca_stroke.h"
#include "base/raster/cca_graph_state.h"

namespace {

// Adds the rasteriser's coverage, cut to the limit when one is given.
bool UnionCoverage(CCA_ClipRgn& region, CA_Rasterizer& ras, const CCA_RectF* limit) {
  // A true result also covers the cases where nothing is added: a union with an empty outline, or
  // with one wholly outside the limit, leaves the region as it was.
  CCA_Rect bounds;
  if (!CA_RasterBounds(ras, &bounds)) return true;
  CCA_RectF area(float(bounds.left), float(bounds.top), float(bounds.right), float(bounds.bottom));
  if (limit && !area.Intersect(*limit)) return true;
  CCA_Point origin;
  // The limit is rounded outward to whole pixels: one from 10.4 to 20.2 lets columns 10 to 20
  // through.
  std::unique_ptr<CCA_Dib> mask(CA_RenderCoverageMask(ras, area.GetOuterRect(), &origin));
  if (!mask) return true;
  return region.UnionMask(origin.x, origin.y, mask.get());
}

}  // namespace

bool CCA_ClipRgn::UnionPath(const CCA_Path* path, const CCA_Matrix* matrix, const CCA_RectF* limit, bool evenOdd) {
  if (!path) return false;
  const int n = path->GetPointCount();
  CCA_RectF rect;
  // A rectangle that stays upright under the matrix joins as plain whole pixels, with no mask to
  // render. Four points, or five with the start repeated, are the only counts worth testing.
  if ((n == 4 || n == 5) && path->IsRect(matrix, &rect)) {
    if (limit && !rect.Intersect(*limit)) return true;
    return UnionRect(rect.GetOuterRect());
  }
  CA_Rasterizer ras;
  CA_SetClipBox(ras, CA_UnclippedBox());
  CA_AddPathFill(*path, matrix, evenOdd, true, ras);
  return UnionCoverage(*this, ras, limit);
}

bool CCA_ClipRgn::UnionPathStroke(const CCA_Path* path, const CCA_Matrix* matrix, const CCA_GraphState* state,
                                  const CCA_RectF* limit) {
  if (!path || !state) return false;
  agg::path_storage outline;
  const double scale = CA_ApproxScale(matrix);
  CA_AppendOutline(*path, matrix, scale, outline);
  CCA_GraphState mapped(*state);
  // The outline was already mapped by the matrix above, so AddStroke gets no matrix and the width
  // has to be scaled here instead: a width of 2 at scale 3 becomes 6. The change is made on a copy
  // because the caller's state is const.
  if (matrix) mapped.m_LineWidth = state->m_LineWidth * float(scale);
  CA_Rasterizer ras;
  CA_SetClipBox(ras, CA_UnclippedBox());
  CA_AddStroke(outline, nullptr, mapped, ras);
  return UnionCoverage(*this, ras, limit);
}
