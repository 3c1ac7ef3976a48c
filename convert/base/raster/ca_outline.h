// Turns a CCA_Path into AGG vertex data: moves and lines as they stand,
// Bézier segments flattened by AGG's subdividing curves, elliptical arcs
// (endpoint form) built from arc pieces of at most 5 degrees. Points are
// mapped by the matrix when one is given; segments with a point that is
// not a finite number are dropped.
#pragma once

#include <agg_path_storage.h>

class CCA_Matrix;
class CCA_Path;

// Appends the outline to out. approxScale sets how finely curves are
// flattened (device pixels per outline unit); with a matrix the callers
// pass its length scale.
void CA_AppendOutline(const CCA_Path& path, const CCA_Matrix* matrix, double approxScale, agg::path_storage& out);

// The flattening scale for outlines drawn under the matrix: its length
// scale, or 1 without one (or for a degenerate one).
double CA_ApproxScale(const CCA_Matrix* matrix);
