#include "pdf/pdf_tile_tests.h"

#include <cmath>

namespace {

bool Near(double v1, double v2) { return std::fabs(v1 - v2) <= kTileEpsilon; }

}  // namespace

bool IsFlippedImage(const pdf_engine::Matrix& matrix) {
  return matrix.a > kTileEpsilon && matrix.d < -kTileEpsilon;
}

bool IsSameMatrix(const pdf_engine::Matrix& m1, const pdf_engine::Matrix& m2) {
  return Near(m1.a, m2.a) && Near(m1.b, m2.b) && Near(m1.c, m2.c) &&
         Near(m1.d, m2.d) && Near(m1.e, m2.e) && Near(m1.f, m2.f);
}

int GetTileAdjacency(const pdf_engine::Rect& first,
                     const pdf_engine::Rect& second) {
  if (Near(first.bottom, second.bottom) && Near(first.top, second.top)) {
    if (Near(second.right, first.left)) return kTileLeft;
    if (Near(second.left, first.right)) return kTileRight;
    return kTileNone;
  }
  if (Near(first.left, second.left) && Near(first.right, second.right)) {
    if (Near(second.bottom, first.top)) return kTileAbove;
    if (Near(second.top, first.bottom)) return kTileBelow;
  }
  return kTileNone;
}

void AdvanceTileOffset(int* x, int* y, int* width, int* height, int kind,
                       int tileWidth, int tileHeight) {
  switch (kind) {
    case kTileLeft:
      *width = tileWidth;
      *height = tileHeight;
      *x -= *width;
      *y = 0;
      break;
    case kTileRight:
      *x += *width;
      *y = 0;
      *width = tileWidth;
      *height = tileHeight;
      break;
    case kTileAbove:
      *width = tileWidth;
      *height = tileHeight;
      *x = 0;
      *y -= *height;
      break;
    case kTileBelow:
      *x = 0;
      *y += *height;
      *width = tileWidth;
      *height = tileHeight;
      break;
    default:
      break;
  }
}
