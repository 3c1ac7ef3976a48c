// Stroke and fill set-up. Strokes: the outline (already converted, in its own space) is
// dashed when the graph state has a dash array, stroked with the state's
// width, caps, joins and miter limit, and every output vertex is mapped by
// the matrix on its way into the rasteriser. A stroke is never thinner
// than one device pixel.
#pragma once

#include <agg_path_storage.h>

#include "base/raster/ca_rasterizer.h"

class CCA_GraphState;
class CCA_Matrix;
class CCA_Path;

void CA_AddStroke(agg::path_storage& outline, const CCA_Matrix* matrix, const CCA_GraphState& state,
                  CA_Rasterizer& ras);

// The path converted in its own space (curves flattened for the matrix's
// scale), then stroked as above.
void CA_AddPathStroke(const CCA_Path& path, const CCA_Matrix* matrix, const CCA_GraphState& state,
                      CA_Rasterizer& ras);

// The path converted under the matrix as a filled outline with the given
// rule; closeLast closes its last figure first (clip outlines).
void CA_AddPathFill(const CCA_Path& path, const CCA_Matrix* matrix, bool evenOdd, bool closeLast,
                    CA_Rasterizer& ras);
