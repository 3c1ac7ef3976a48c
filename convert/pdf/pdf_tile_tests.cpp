/*
 * Decides by box and matrix comparison whether tiles touch along a whole edge, works out where the
 * next tile lands in a glued bitmap, and prepares pixels by turning rows over or building an alpha
 * channel. No state is kept between calls: the caller carries the running offset, and
 * AdvanceTileOffset switches on the same codes that GetTileAdjacency returns.
 */
#include "pdf/pdf_tile_tests.h"

#include <cmath>
#include <cstdint>
#include <memory>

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
  // Equal bottom and top are required before left or right is considered, so boxes that meet only
  // at a corner or along part of an edge give kTileNone.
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
    // The new width is stored before the subtraction because a left tile starts its own width
    // before the last one: after a 40 pixel tile at 0, a 30 pixel tile goes to -30. To the right
    // the previous width is added first, giving 40.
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

void AdvanceTileOffset(int* x, int* y, int* width, int* height, int kind,
                       const pdf_engine::Bitmap& bitmap) {
  AdvanceTileOffset(x, y, width, height, kind, bitmap.width(),
                    bitmap.height());
}

void FlipBitmapRows(pdf_engine::Bitmap* bitmap) {
  if (bitmap) bitmap->FlipRows();
}

bool ApplyMatte(pdf_engine::Bitmap* bitmap, pdf_engine::Bitmap* mask,
                int matte) {
  using pdf_engine::Bitmap;
  if (!bitmap || bitmap->empty() || !mask || mask->empty()) return true;
  if (bitmap->format() != pdf_engine::kBitmapArgb &&
      !bitmap->Convert(pdf_engine::kBitmapArgb)) {
    return false;
  }
  // This converts the caller's mask in place; only the stretch below works on a copy.
  if (mask->format() != pdf_engine::kBitmapMask8 &&
      !mask->Convert(pdf_engine::kBitmapMask8)) {
    return false;
  }
  // A soft mask may come at its own resolution; the alpha channel follows
  // the picture's pixels.
  std::unique_ptr<Bitmap> resized;
  const Bitmap* coverage = mask;
  if (mask->width() != bitmap->width() || mask->height() != bitmap->height()) {
    resized = mask->Stretch(bitmap->width(), bitmap->height());
    if (!resized) return false;
    coverage = resized.get();
  }
  // The matte has to come out of the colours before the coverage is multiplied into the alpha
  // channel.
  if (matte != kNoMatte &&
      !bitmap->UnpremultiplyMatte(*coverage, static_cast<uint32_t>(matte) & 0xFFFFFFu)) {
    return false;
  }
  return bitmap->MultiplyMask(*coverage);
}
