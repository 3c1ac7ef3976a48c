// The tile tests the merger relies on: orientation, matrix equality, edge
// adjacency and the running offset of a glued bitmap.
#include "pdf/pdf_tile_tests.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace {

using pdf_engine::Matrix;
using pdf_engine::Rect;

// Matrices are {a, b, c, d, e, f}; boxes {left, bottom, right, top}.
TEST(TileTests, FlippedImageNeedsPositiveAAndNegativeD) {
  struct Case {
    Matrix m;
    bool flipped;
  } cases[] = {
      {Matrix{50, 0, 0, -50, 10, 60}, true},
      {Matrix{50, 0, 0, 50, 10, 10}, false},
      {Matrix{-50, 0, 0, -50}, false},       // turned half round, not flipped
      {Matrix{-50, 0, 0, 50}, false},        // mirrored left to right
      {Matrix{0.00005, 0, 0, -50}, false},   // a within the tolerance of 0
      {Matrix{50, 0, 0, -0.00005}, false},   // d within the tolerance of 0
      {Matrix{0.0002, 0, 0, -0.0002}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsFlippedImage(c.m), c.flipped)
        << c.m.a << " " << c.m.d;
  }
}

TEST(TileTests, SameMatrixComparesAllSixWithinTolerance) {
  const Matrix base{1, 0, 0, -1, 0, 0};
  EXPECT_TRUE(IsSameMatrix(base, base));
  EXPECT_TRUE(IsSameMatrix(base, Matrix{1.00005, 0, 0, -1, 0, 0.00009}));
  EXPECT_FALSE(IsSameMatrix(base, Matrix{1, 0, 0, 1}));
  EXPECT_FALSE(IsSameMatrix(base, Matrix{1, 0.001, 0, -1}));
  EXPECT_FALSE(IsSameMatrix(base, Matrix{1, 0, 0.001, -1}));
  EXPECT_FALSE(IsSameMatrix(base, Matrix{1, 0, 0, -1, 0.001, 0}));
  EXPECT_FALSE(IsSameMatrix(base, Matrix{1, 0, 0, -1, 0, 0.001}));
  EXPECT_FALSE(IsSameMatrix(base, Matrix{-1, 0, 0, -1}));
}

TEST(TileTests, AdjacencyOfTwoBoxes) {
  const Rect first = Rect{100, 100, 150, 150};
  struct Case {
    const char* what;
    Rect second;
    int code;
  } cases[] = {
      {"left", Rect{50, 100, 100, 150}, kTileLeft},
      {"right", Rect{150, 100, 200, 150}, kTileRight},
      {"above", Rect{100, 150, 150, 200}, kTileAbove},
      {"below", Rect{100, 50, 150, 100}, kTileBelow},
      {"right within tolerance", Rect{150.00009, 100.00005, 190, 150}, kTileRight},
      {"gap to the right", Rect{150.01, 100, 200, 150}, kTileNone},
      {"overlap", Rect{140, 100, 190, 150}, kTileNone},
      {"same row, taller", Rect{150, 100, 200, 160}, kTileNone},
      {"below, narrower", Rect{100, 50, 140, 100}, kTileNone},
      {"diagonal", Rect{150, 150, 200, 200}, kTileNone},
      {"same box", first, kTileNone},
      // A wider box below a row of tiles does not share its left and right.
      {"below, shifted", Rect{110, 50, 160, 100}, kTileNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetTileAdjacency(first, c.second), c.code) << c.what;
  }
}

TEST(TileTests, AdjacencyAgainstAStripBox) {
  // A row of four 50-point tiles: the next tile of the row touches it, a
  // tile under its first tile does not share the row's left and right.
  const Rect row = Rect{0, 50, 200, 100};
  EXPECT_EQ(GetTileAdjacency(row, Rect{200, 50, 250, 100}), kTileRight);
  EXPECT_EQ(GetTileAdjacency(row, Rect{0, 0, 50, 50}), kTileNone);
  EXPECT_EQ(GetTileAdjacency(row, Rect{0, 0, 200, 50}), kTileBelow);
}

struct Offset {
  int x, y, width, height;
};

// Places tiles of the given sizes one after another from a start offset.
std::vector<Offset> Place(int kind, Offset start,
                          const std::vector<std::pair<int, int>>& sizes) {
  std::vector<Offset> out;
  Offset o = start;
  for (const auto& size : sizes) {
    AdvanceTileOffset(&o.x, &o.y, &o.width, &o.height, kind, size.first,
                      size.second);
    out.push_back(o);
  }
  return out;
}

void ExpectOrigins(const std::vector<Offset>& got,
                   const std::vector<std::pair<int, int>>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].x, want[i].first) << "tile " << i;
    EXPECT_EQ(got[i].y, want[i].second) << "tile " << i;
  }
}

TEST(TileTests, OffsetsToTheRightStartAtTheOrigin) {
  auto placed = Place(kTileRight, {0, 0, 0, 0}, {{50, 40}, {30, 40}, {20, 40}});
  ExpectOrigins(placed, {{0, 0}, {50, 0}, {80, 0}});
  EXPECT_EQ(placed.back().width, 20);
  EXPECT_EQ(placed.back().height, 40);
}

TEST(TileTests, OffsetsToTheLeftRunBackFromTheFarEdge) {
  // The strip's first tile is the rightmost one.
  auto placed = Place(kTileLeft, {100, 0, 0, 0}, {{50, 40}, {30, 40}, {20, 40}});
  ExpectOrigins(placed, {{50, 0}, {20, 0}, {0, 0}});
}

TEST(TileTests, OffsetsBelowRunDownFromTheTop) {
  auto placed = Place(kTileBelow, {0, 0, 0, 0}, {{40, 10}, {40, 25}, {40, 5}});
  ExpectOrigins(placed, {{0, 0}, {0, 10}, {0, 35}});
}

TEST(TileTests, OffsetsAboveRunUpFromTheBottom) {
  // Rows run top down, so the strip's first tile is the lowest one.
  auto placed = Place(kTileAbove, {0, 40, 0, 0}, {{40, 10}, {40, 25}, {40, 5}});
  ExpectOrigins(placed, {{0, 30}, {0, 5}, {0, 0}});
}

TEST(TileTests, OffsetOfAnUnknownKindStaysPut) {
  auto placed = Place(kTileOpen, {7, 9, 3, 4}, {{40, 10}});
  ExpectOrigins(placed, {{7, 9}});
  EXPECT_EQ(placed[0].width, 3);
  EXPECT_EQ(placed[0].height, 4);
}

using pdf_engine::Bitmap;

std::unique_ptr<Bitmap> Filled(int width, int height, int format,
                               uint32_t argb) {
  auto bitmap = std::make_unique<Bitmap>();
  EXPECT_TRUE(bitmap->Create(width, height, format));
  bitmap->Clear(argb);
  return bitmap;
}

TEST(TileTests, FlipBitmapRowsReversesTheRows) {
  for (int height : {1, 4, 5}) {
    auto bitmap = Filled(3, height, pdf_engine::kBitmapArgb, 0);
    for (int y = 0; y < height; ++y) bitmap->row(y)[0] = static_cast<uint8_t>(y + 1);
    FlipBitmapRows(bitmap.get());
    for (int y = 0; y < height; ++y) {
      EXPECT_EQ(bitmap->row(y)[0], height - y) << "height " << height;
    }
  }
  FlipBitmapRows(nullptr);  // nothing to do
}

TEST(TileTests, ApplyMatteWithoutMaskLeavesTheBitmap) {
  auto bitmap = Filled(4, 4, pdf_engine::kBitmapRgb, 0xFF102030);
  EXPECT_TRUE(ApplyMatte(bitmap.get(), nullptr, 0x808080));
  EXPECT_EQ(bitmap->format(), pdf_engine::kBitmapRgb);
  EXPECT_EQ(bitmap->GetPixel(1, 1), 0xFF102030u);
}

TEST(TileTests, ApplyMatteMakesTheMaskTheAlphaChannel) {
  auto bitmap = Filled(4, 4, pdf_engine::kBitmapRgb, 0xFF102030);
  auto mask = Filled(4, 4, pdf_engine::kBitmapMask8, 0x80000000);
  mask->row(0)[0] = 0;
  EXPECT_TRUE(ApplyMatte(bitmap.get(), mask.get(), kNoMatte));
  EXPECT_EQ(bitmap->format(), pdf_engine::kBitmapArgb);
  EXPECT_EQ(bitmap->GetPixel(1, 1), 0x80102030u);
  EXPECT_EQ(bitmap->GetPixel(0, 0) >> 24, 0u);
}

TEST(TileTests, ApplyMatteRestoresColoursPremultipliedAgainstTheMatte) {
  // 192 = 128 + (255 - 128) x 128 / 255 (about): a white pixel at half
  // coverage blended onto a grey matte.
  auto bitmap = Filled(2, 1, pdf_engine::kBitmapArgb, 0xFFC0C0C0);
  auto mask = Filled(2, 1, pdf_engine::kBitmapMask8, 0x80000000);
  mask->row(0)[1] = 0;  // no coverage: the colour is left alone
  EXPECT_TRUE(ApplyMatte(bitmap.get(), mask.get(), 0x808080));
  const uint32_t restored = bitmap->GetPixel(0, 0);
  EXPECT_EQ(restored >> 24, 0x80u);
  EXPECT_NEAR(static_cast<int>((restored >> 16) & 0xFF), 255, 1);
  EXPECT_NEAR(static_cast<int>(restored & 0xFF), 255, 1);
  EXPECT_EQ(bitmap->GetPixel(1, 0) & 0xFFFFFF, 0xC0C0C0u);
}

TEST(TileTests, ApplyMatteTakesOneBitMasksAndMasksOfAnotherSize) {
  auto bitmap = Filled(4, 4, pdf_engine::kBitmapRgb, 0xFF0000FF);
  auto mask = Filled(2, 2, pdf_engine::kBitmapMask1, 0xFF000000);
  mask->row(0)[0] = 0x00;  // top-left mask pixel: not painted
  EXPECT_TRUE(ApplyMatte(bitmap.get(), mask.get(), kNoMatte));
  EXPECT_EQ(bitmap->format(), pdf_engine::kBitmapArgb);
  EXPECT_EQ(bitmap->GetPixel(0, 0) >> 24, 0u);
  EXPECT_EQ(bitmap->GetPixel(3, 3), 0xFF0000FFu);
}

}  // namespace
