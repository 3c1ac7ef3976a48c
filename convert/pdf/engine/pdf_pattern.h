// What a converter needs to know of a tiling pattern: its cell and steps,
// and the cell's content placed where the pattern paints it.
// No poppler type appears here.
#pragma once

#include "pdf/engine/pdf_page.h"

namespace pdf_engine {

struct TilingPattern {
  int tiling_type = 0;  // 1 constant spacing, 2 no distortion, 3 faster
  int paint_type = 0;   // 1 coloured, 2 uncoloured
  Rect bbox;            // as written (left may exceed right)
  double x_step = 0, y_step = 0;
  Matrix matrix;  // pattern space to the default space of its list
};

// False for a shading pattern.
bool DescribeTiling(const Pattern& pattern, TilingPattern* out);

// The cell's objects placed by the pattern matrix and then by outer (the
// page matrix, or the matrix of the list the pattern is used in), clipped
// to the cell's BBox so placed. The inverse of (pattern matrix, outer)
// maps them back to cell coordinates: a square painted at the cell's
// origin lands at that origin. Empty for a shading pattern.
ObjectList PlacedPatternObjects(const Document& doc, const Pattern& pattern,
                                const Matrix& outer,
                                const Limits& limits = Limits());

}  // namespace pdf_engine
