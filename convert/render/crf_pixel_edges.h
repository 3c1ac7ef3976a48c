// Whole-pixel edges of shapes placed in millimetres.
#ifndef PEMDAR_RENDER_CRF_PIXEL_EDGES_H_
#define PEMDAR_RENDER_CRF_PIXEL_EDGES_H_

#include <cmath>

// How far an edge may miss a pixel edge and still count as on it:
// positions are stored in millimetres with a few decimals, so an edge meant
// to lie on a pixel edge arrives a hair before or after it (30 pt is
// 10.5833 mm, 39.9999 px at 96 dpi).
constexpr float kPixelEdgeTolerance = 0.01f;

// The device column or row a shape's leading edge starts in, and the one
// past its trailing edge; an edge within the tolerance of a pixel edge
// counts as on it.
inline float LeadingPixel(float edge) { return std::floor(edge + kPixelEdgeTolerance); }
inline float TrailingPixel(float edge) { return std::ceil(edge - kPixelEdgeTolerance); }

#endif  // PEMDAR_RENDER_CRF_PIXEL_EDGES_H_
