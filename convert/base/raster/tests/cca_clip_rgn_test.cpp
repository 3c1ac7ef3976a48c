/*
 * Exercises a clip region as it changes between its two forms, a plain rectangle and a box with an
 * 8-bit coverage mask. Regions are grown by unions or cut by intersections with rectangles, masks,
 * other regions and outlines, and after a step the tests compare the box, the kind or single
 * coverage values. Most sequences reuse one region, so a later expectation depends on the calls
 * before it.
 */
#include "base/cca_clip_rgn.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/cca_dib.h"
#include "base/cca_matrix.h"
#include "base/cca_path.h"
#include "base/raster/cca_graph_state.h"
#include "dib_test_util.h"

namespace {

std::unique_ptr<CCA_Dib> Mask(int width, int height, uint8_t value) {
  auto mask = dib_test::Make(width, height, CA_DIB_MASK8);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) mask->GetScanline(y)[x] = value;
  return mask;
}

// Mask rows and columns count from the box's top left corner, not from the device origin, hence
// the subtraction. Outside the box coverage is 0, and a region without a mask is fully covered
// inside it.
uint8_t MaskAt(const CCA_ClipRgn& rgn, int x, int y) {
  const CCA_Rect& box = rgn.GetBox();
  if (!box.Contains(x, y)) return 0;
  if (!rgn.GetMask()) return 255;
  return rgn.GetMask()->GetScanline(y - box.top)[x - box.left];
}

TEST(CCA_ClipRgn, UnionOfRectangles) {
  CCA_ClipRgn rgn{CCA_Rect()};
  EXPECT_TRUE(rgn.UnionRect(CCA_Rect(10, 10, 20, 20)));
  EXPECT_EQ(CCA_ClipRgn::kRect, rgn.GetKind());
  EXPECT_EQ(CCA_Rect(10, 10, 20, 20), rgn.GetBox());
  // Two rectangles with a gap between them cannot be one box, so the region turns into a mask over
  // their common bounds, with columns 20 to 29 left at 0.
  EXPECT_TRUE(rgn.UnionRect(CCA_Rect(30, 10, 40, 20)));
  EXPECT_EQ(CCA_ClipRgn::kMask, rgn.GetKind());
  EXPECT_EQ(CCA_Rect(10, 10, 40, 20), rgn.GetBox());
  for (int x = 10; x < 40; ++x) EXPECT_EQ(x >= 20 && x < 30 ? 0 : 255, MaskAt(rgn, x, 15)) << x;

  rgn.UnionRect(CCA_Rect(20, 12, 30, 14));  // inside the box: painted into the mask
  EXPECT_EQ(255, MaskAt(rgn, 25, 12));
  EXPECT_EQ(0, MaskAt(rgn, 25, 15));
  rgn.UnionRect(CCA_Rect(0, 0, 50, 50));  // swallows the region
  EXPECT_EQ(CCA_ClipRgn::kRect, rgn.GetKind());
  EXPECT_EQ(CCA_Rect(0, 0, 50, 50), rgn.GetBox());
  rgn.UnionRect(CCA_Rect(5, 5, 6, 6));  // inside: nothing changes
  EXPECT_EQ(CCA_Rect(0, 0, 50, 50), rgn.GetBox());
}

TEST(CCA_ClipRgn, IntersectionsMultiplyCoverage) {
  const struct {
    const char* name;
    CCA_Rect box;  // region before
    int maskLeft, maskTop;
    CCA_Rect expectBox;
    int expectKind;
  } cases[] = {
      {"rectangle equal to the mask", CCA_Rect(0, 0, 4, 4), 0, 0, CCA_Rect(0, 0, 4, 4), 1},
      {"mask overlapping a corner", CCA_Rect(0, 0, 4, 4), 2, 2, CCA_Rect(2, 2, 4, 4), 1},
      {"mask apart", CCA_Rect(0, 0, 4, 4), 10, 10, CCA_Rect(), 0},
  };
  auto half = Mask(4, 4, 128);
  // In the corner case the mask covers 2 to 6 on both axes and the region ends at 4, so the box
  // shrinks to (2, 2, 4, 4) and keeps the mask's value of 128.
  for (const auto& c : cases) {
    CCA_ClipRgn rgn(c.box);
    EXPECT_TRUE(rgn.IntersectMask(c.maskLeft, c.maskTop, half.get())) << c.name;
    EXPECT_EQ(c.expectBox, rgn.GetBox()) << c.name;
    EXPECT_EQ(c.expectKind, rgn.GetKind()) << c.name;
    if (c.expectKind == 1) {
      EXPECT_EQ(128, MaskAt(rgn, c.expectBox.left, c.expectBox.top)) << c.name;
    }
  }
  CCA_ClipRgn rgn(CCA_Rect(0, 0, 4, 4));
  rgn.IntersectMask(0, 0, half.get());
  rgn.IntersectMask(1, 0, half.get());
  EXPECT_EQ(CCA_Rect(1, 0, 4, 4), rgn.GetBox());
  EXPECT_EQ(64, MaskAt(rgn, 2, 2)) << "128 x 128 / 255";
  // Cutting with a rectangle has to crop the mask along with the box, since the mask is addressed
  // from the box's corner. The remaining single pixel keeps its 64.
  rgn.IntersectRect(CCA_Rect(2, 1, 3, 2));
  EXPECT_EQ(CCA_Rect(2, 1, 3, 2), rgn.GetBox());
  ASSERT_NE(nullptr, rgn.GetMask());
  EXPECT_EQ(1, rgn.GetMask()->GetWidth());
  EXPECT_EQ(64, MaskAt(rgn, 2, 1));
  rgn.IntersectRect(CCA_Rect(10, 10, 20, 20));
  EXPECT_EQ(CCA_ClipRgn::kRect, rgn.GetKind());
  EXPECT_TRUE(rgn.GetBox().IsEmpty());

  CCA_ClipRgn other(CCA_Rect(0, 0, 8, 8));
  CCA_ClipRgn masked(CCA_Rect(0, 0, 4, 4));
  masked.IntersectMask(0, 0, half.get());
  // Intersecting a plain rectangle with a masked region takes over the other's coverage: the
  // larger 8 x 8 box shrinks to 4 x 4 and the values stay 128.
  other.IntersectRgn(masked);
  EXPECT_EQ(CCA_Rect(0, 0, 4, 4), other.GetBox());
  EXPECT_EQ(128, MaskAt(other, 3, 3));
  CCA_ClipRgn copy(other);
  EXPECT_NE(copy.GetMask(), other.GetMask()) << "the copy owns a clone";
  EXPECT_EQ(128, MaskAt(copy, 3, 3));
  EXPECT_FALSE(other.IntersectMask(0, 0, nullptr));
}

TEST(CCA_ClipRgn, UnionOfMasksOrsCoverage) {
  auto a = Mask(4, 4, 0x0F);
  auto b = Mask(4, 4, 0xF0);
  CCA_ClipRgn rgn{CCA_Rect()};
  rgn.UnionMask(0, 0, a.get());
  EXPECT_EQ(CCA_Rect(0, 0, 4, 4), rgn.GetBox());
  EXPECT_EQ(0x0F, MaskAt(rgn, 1, 1));
  rgn.UnionMask(0, 0, b.get());
  EXPECT_EQ(0xFF, MaskAt(rgn, 1, 1)) << "ORed, not added";
  // The second mask starts at x = 6 while the first ends at 4, so columns 4 and 5 belong to
  // neither and must read 0.
  rgn.UnionMask(6, 0, b.get());
  EXPECT_EQ(CCA_Rect(0, 0, 10, 4), rgn.GetBox());
  EXPECT_EQ(0, MaskAt(rgn, 5, 1));
  EXPECT_EQ(0xF0, MaskAt(rgn, 7, 1));

  CCA_ClipRgn rect(CCA_Rect(0, 0, 2, 2));
  // The mask spans (1, 1) to (5, 5), so the box grows to 5 x 5. Pixel (0, 4) lies in that box but
  // in neither operand.
  rect.UnionMask(1, 1, a.get());
  EXPECT_EQ(CCA_Rect(0, 0, 5, 5), rect.GetBox());
  EXPECT_EQ(255, MaskAt(rect, 1, 1)) << "the old rectangle stays fully in";
  EXPECT_EQ(0x0F, MaskAt(rect, 3, 3));
  EXPECT_EQ(0, MaskAt(rect, 0, 4));
}

TEST(CCA_ClipRgn, UnionWithOutlines) {
  CCA_ClipRgn rgn{CCA_Rect()};
  CCA_Path square;
  square.AppendRect(CCA_RectF(1.2f, 1.2f, 4.5f, 4.5f));
  const CCA_RectF limit(0, 0, 3, 10);
  // Rounded outwards the square is (1, 1, 5, 5), and the limit's right edge of 3 cuts it to (1, 1,
  // 3, 5).
  EXPECT_TRUE(rgn.UnionPath(&square, nullptr, &limit, false));
  EXPECT_EQ(CCA_Rect(1, 1, 3, 5), rgn.GetBox()) << "the rectangle path met with the limit, outer rectangle";
  EXPECT_EQ(CCA_ClipRgn::kRect, rgn.GetKind());

  CCA_Path triangle;
  triangle.MoveTo(10, 0);
  triangle.LineTo(20, 0);
  triangle.LineTo(10, 10);
  EXPECT_TRUE(rgn.UnionPath(&triangle, nullptr, nullptr, false));
  // The rasteriser's bounds reach one past its last cell on each axis.
  EXPECT_EQ(CCA_Rect(1, 0, 21, 11), rgn.GetBox());
  EXPECT_EQ(255, MaskAt(rgn, 11, 1));
  // The slanted edge follows x + y = 20, so (19, 9) is inside the box but well outside the
  // triangle.
  EXPECT_EQ(0, MaskAt(rgn, 19, 9));

  CCA_ClipRgn stroked{CCA_Rect()};
  CCA_Path line;
  line.MoveTo(0, 5);
  line.LineTo(10, 5);
  CCA_GraphState state;
  state.m_LineWidth = 0.2f;
  CCA_Matrix scale(10, 0, 0, 10, 0, 0);
  EXPECT_TRUE(stroked.UnionPathStroke(&line, &scale, &state, nullptr));
  // The scaled line lies at y = 50 and its two-pixel stroke covers rows 49 and 50. The box still
  // ends at 52 and 101, because the rasteriser's bounds go one beyond the end coordinates 51 and
  // 100.
  EXPECT_EQ(CCA_Rect(0, 49, 101, 52), stroked.GetBox());
  EXPECT_EQ(255, MaskAt(stroked, 50, 49)) << "width 0.2 under a scale of 10 is two pixels";
  EXPECT_EQ(255, MaskAt(stroked, 50, 50));
  EXPECT_EQ(0, MaskAt(stroked, 50, 51));
}

}  // namespace
