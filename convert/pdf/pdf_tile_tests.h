// The small tests the image tile merger makes on tiles: whether an image is
// drawn upside down, whether two tiles face the same way, whether two boxes
// touch edge to edge, and where each tile lands in a glued bitmap; and the
// two bitmap steps tiles go through (row flip, soft-mask matte).
// Every comparison allows 0.0001.
#pragma once

#include "pdf/engine/pdf_bitmap.h"
#include "pdf/engine/pdf_engine.h"
#include "pdf/engine/pdf_page.h"

// How a second box touches a first one: kTileNone when they do not share a
// whole edge. kTileOpen marks a strip of one tile, still without direction.
enum TileAdjacency : int {
  kTileNone = 0,
  kTileOpen = 1,
  kTileLeft = 2,   // the second box sits left of the first
  kTileRight = 3,  // right of it
  kTileAbove = 4,  // above it (page space, y up)
  kTileBelow = 5,  // below it
};

constexpr double kTileEpsilon = 0.0001;

// A matrix that keeps x and turns y over (a > 0 and d < 0): the image's
// first row lands at the bottom.
bool IsFlippedImage(const pdf_engine::Matrix& matrix);
bool IsSameMatrix(const pdf_engine::Matrix& m1, const pdf_engine::Matrix& m2);
// Boxes in page space. Two boxes with the same bottom and top touch left or
// right; otherwise two with the same left and right touch above or below.
int GetTileAdjacency(const pdf_engine::Rect& first,
                     const pdf_engine::Rect& second);

// Moves the running offset (x, y; width and height of the tile placed last)
// to where the next tile of tileWidth x tileHeight pixels goes in a glued
// bitmap whose rows run top down: tiles added to the left or above are
// placed from the far edge backwards, the others from the origin onwards.
void AdvanceTileOffset(int* x, int* y, int* width, int* height, int kind,
                       int tileWidth, int tileHeight);
void AdvanceTileOffset(int* x, int* y, int* width, int* height, int kind,
                       const pdf_engine::Bitmap& bitmap);

// Reverses the order of the rows of a bitmap (none: nothing happens).
void FlipBitmapRows(pdf_engine::Bitmap* bitmap);

// No matte colour (soft masks without /Matte).
constexpr int kNoMatte = -1;

// Makes a soft mask the bitmap's alpha channel: the bitmap turns ARGB, the
// mask 8-bit coverage (stretched to the bitmap's size when it has another),
// and with a matte colour (0xRRGGBB) the colours premultiplied against it
// are restored first. Without a mask the bitmap is left as it is. False
// when a conversion fails; the bitmap is then unchanged or already ARGB.
bool ApplyMatte(pdf_engine::Bitmap* bitmap, pdf_engine::Bitmap* mask,
                int matte);
