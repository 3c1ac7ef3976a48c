// What a converter needs to know of an axial or radial shading: its
// geometry, its function's layout and the colours the function gives.
// No poppler type appears here.
#pragma once

#include <memory>
#include <vector>

#include "pdf/engine/pdf_page.h"

namespace pdf_engine {

// The layout of a shading's /Function entry. For an array of functions the
// first one speaks for all (they share a domain by rule).
struct ShadingFunction {
  int type = -1;  // FunctionType: 0 sampled, 2 exponential, 3 stitching,
                  // 4 PostScript; -1 none
  double domain0 = 0, domain1 = 1;
  // Stitching only: the number of /Functions and the /Bounds between them.
  int stitched = 0;
  std::vector<double> bounds;
};

struct ShadingGeometry {
  int type = 0;              // 2 axial, 3 radial; others give no geometry
  bool has_color_space = false;
  std::vector<double> coords;  // axial x0 y0 x1 y1, radial x0 y0 r0 x1 y1 r1
  bool extend0 = false, extend1 = false;
  int function_count = 0;      // entries of /Function (1 for a dictionary)
  ShadingFunction function;
};

// False for a shading that is neither axial nor radial.
bool DescribeShading(const Shading& shading, ShadingGeometry* out);

// Every function of the shading evaluated at t (outputs appended in order);
// the number of outputs.
int EvaluateShading(const Shading& shading, double t,
                    std::vector<double>* outputs);

// Function outputs as colour components of the shading's colour space,
// converted to red, green and blue in 0..1. False without a colour space.
bool ShadingRgb(const Shading& shading, const std::vector<double>& outputs,
                double* r, double* g, double* b);

// The shading a shading pattern paints (null for a tiling pattern).
std::shared_ptr<const Shading> PatternShading(const Pattern& pattern);

}  // namespace pdf_engine
