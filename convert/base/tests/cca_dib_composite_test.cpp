/*
 * Checks drawing between bitmaps: blending, plain copying, painting a colour through a mask, and
 * the limits set by clip regions. A call first cuts the target rectangle to the destination, the
 * source and any region, and returns 0 when nothing is left. The pixels that remain are then
 * combined according to the two format numbers. Formats 1 and 3 serve as masks here, with one and
 * eight bits per pixel; format 7 is the one that keeps alpha.
 */
#include <gtest/gtest.h>

#include <memory>

#include "base/cca_clip_rgn.h"
#include "base/cca_dib.h"
#include "base/cca_dib_compositor.h"
#include "dib_test_util.h"

using dib_test::Filled;
using dib_test::Make;

namespace {

TEST(CCA_DibComposite, DivideBy255IsExactFloor) {
  // The values lie on and next to multiples of 255, where a shift-based shortcut would first be
  // off by one. The largest, 0xFFFFFFFF, must give 16843009 without overflowing on the way.
  for (uint32_t v : {0u, 254u, 255u, 256u, 65025u, 65024u, 255u * 255u * 255u, 0xFFFFFFFFu})
    EXPECT_EQ(v / 255, CA_Div255(v)) << v;
}

// In the first case the source alpha is 128, so red becomes 255 * 128 / 255 = 128 (0x80) and blue
// keeps 255 * 127 / 255 = 127 (0x7F). Over a fully transparent pixel the source colour is taken
// unweighted, as there is nothing to mix it with.
TEST(CCA_DibComposite, BlendRule) {
  struct Case {
    uint32_t dest, source;
    uint32_t expect;
  } cases[] = {
      {0xFF0000FF, 0x80FF0000, 0xFF80007F},  // onto opaque: stays opaque
      {0x00000000, 0x80FF0000, 0x80FF0000},  // onto transparent: source colour, alpha 128
      {0x00123456, 0x00FF0000, 0x00123456},  // nothing to draw
      {0x40123456, 0xFFABCDEF, 0xFFABCDEF},  // opaque source replaces
  };
  for (const Case& c : cases) {
    auto dest = Filled(2, 2, 7, c.dest);
    auto source = Filled(2, 2, 7, c.source);
    EXPECT_EQ(1, dest->CompositeBitmap(CCA_Rect(0, 0, 2, 2), *source, CCA_Point(0, 0), nullptr));
    EXPECT_EQ(c.expect, dest->GetPixel(1, 1)) << std::hex << c.dest << " " << c.source;
  }
  uint8_t rgb[3] = {0, 0, 0};
  // The last argument is coverage and acts together with the colour's alpha: opaque white at 128
  // over black gives 128.
  CCA_DibCompositor::BlendPixel(rgb, 5, 0xFFFFFFFF, 128);
  EXPECT_EQ(128, rgb[0]);
  uint8_t rgbx[4] = {0, 0, 0, 7};
  // Even at coverage 0 the fourth byte of a format 6 pixel is set to 255, replacing the 7.
  CCA_DibCompositor::BlendPixel(rgbx, 6, 0xFFFFFFFF, 0);
  EXPECT_EQ(255, rgbx[3]);
}

// Copying does not blend. A source alpha of 0x10 is dropped for formats 5 and 6, which read back
// as opaque, and kept for format 7.
TEST(CCA_DibComposite, CopyBitmapPerFormatPair) {
  struct Case {
    int dest, source;
    uint32_t pixel;  // set on the source
    uint32_t expect;
  } cases[] = {
      {5, 2, 0xFFFFFFFF, 0xFFFFFFFF}, {5, 4, 0xFF333333, 0xFF333333}, {5, 5, 0xFF123456, 0xFF123456},
      {5, 6, 0xFF123456, 0xFF123456}, {5, 7, 0x10123456, 0xFF123456}, {6, 7, 0x10123456, 0xFF123456},
      {6, 4, 0xFF333333, 0xFF333333}, {7, 5, 0xFF123456, 0xFF123456}, {7, 7, 0x10123456, 0x10123456},
      {7, 2, 0xFF000000, 0xFF000000},
  };
  for (const Case& c : cases) {
    auto dest = Filled(4, 4, c.dest, 0xFFAAAAAA);
    auto source = Make(2, 2, c.source);
    source->SetPixel(1, 1, c.pixel);
    // The rectangle is 9 wide, but from source origin (1, 1) just one pixel of the 2 x 2 source is
    // left, and it goes to (1, 1).
    EXPECT_EQ(1, dest->CopyBitmap(CCA_Rect(1, 1, 10, 10), *source, CCA_Point(1, 1)));
    EXPECT_EQ(c.expect, dest->GetPixel(1, 1)) << c.dest << " <- " << c.source;
    EXPECT_EQ(0xFFAAAAAAu, dest->GetPixel(2, 2) | (c.dest == 7 ? 0 : 0xFF000000)) << "only one pixel was left";
  }
  auto dest = Make(4, 4, 5), source = Make(2, 2, 5);
  // Column 2 is the first one past a source of width 2.
  EXPECT_EQ(0, dest->CopyBitmap(CCA_Rect(0, 0, 4, 4), *source, CCA_Point(2, 0))) << "origin outside the source";
  EXPECT_EQ(0, dest->CopyBitmap(CCA_Rect(5, 5, 9, 9), *source, CCA_Point(0, 0))) << "outside the destination";
  auto grey = Make(4, 4, 4);
  EXPECT_EQ(1, grey->CopyBitmap(CCA_Rect(0, 0, 4, 4), *source, CCA_Point(0, 0))) << "nothing copied into format 4";
}

TEST(CCA_DibComposite, PlacementStartsAtTheClippedCorner) {
  auto dest = Filled(4, 4, 5, 0xFF000000);
  auto source = Make(3, 3, 5);
  source->SetPixel(0, 0, 0xFFFF0000);
  source->SetPixel(1, 1, 0xFF00FF00);
  // The rectangle begins left of the bitmap; the source origin stays put.
  EXPECT_EQ(1, dest->CopyBitmap(CCA_Rect(-2, 0, 2, 4), *source, CCA_Point(0, 0)));
  EXPECT_EQ(0xFFFF0000u, dest->GetPixel(0, 0));
  EXPECT_EQ(0xFF00FF00u, dest->GetPixel(1, 1));
  EXPECT_EQ(0xFF000000u, dest->GetPixel(2, 2));
  CCA_Rect placed;
  // From origin (1, 0) a 3 x 3 source has 2 columns and 3 rows to give, so the rectangle ends at 1
  // + 2 = 3 and 1 + 3 = 4.
  ASSERT_TRUE(dest->GetCompositor()->ClipPlacement(CCA_Rect(1, 1, 9, 9), 3, 3, CCA_Point(1, 0), &placed));
  EXPECT_EQ(CCA_Rect(1, 1, 3, 4), placed);
}

TEST(CCA_DibComposite, FillByMaskOverwritesWhereMaskIsSet) {
  for (int format : {4, 5, 6, 7}) {
    auto dest = Filled(3, 1, format, 0xFF000000);
    auto mask = Make(3, 1, 3);
    // A mask byte of 1 is enough: the fill asks whether the byte is non-zero and does not scale by
    // it.
    mask->GetScanline(0)[1] = 1;
    EXPECT_EQ(1, dest->FillByMask(CCA_Rect(0, 0, 3, 1), *mask, 0x80FFFFFF, CCA_Point(0, 0)));
    // The colour is stored, not blended: half-transparent white over black would otherwise read
    // 0x808080. Format 7 also keeps the alpha of 0x80.
    EXPECT_EQ(format == 7 ? 0x80FFFFFFu : 0xFFFFFFFFu, dest->GetPixel(1, 0)) << format;
    EXPECT_EQ(0xFF000000u, dest->GetPixel(0, 0));
  }
}

TEST(CCA_DibComposite, CompositeMaskCoverage) {
  auto dest = Filled(3, 1, 6, 0xFF000000);
  auto mask = Make(3, 1, 3);
  mask->GetScanline(0)[0] = 255;
  // Here the mask byte is coverage: white at 128 over black gives 255 * 128 / 255 = 128, or 0x80.
  mask->GetScanline(0)[1] = 128;
  EXPECT_EQ(1, dest->CompositeMask(CCA_Rect(0, 0, 3, 1), *mask, 0xFFFFFFFF, CCA_Point(0, 0), nullptr));
  EXPECT_EQ(0xFFFFFFFFu, dest->GetPixel(0, 0));
  EXPECT_EQ(0xFF808080u, dest->GetPixel(1, 0));
  EXPECT_EQ(0xFF000000u, dest->GetPixel(2, 0));

  // A glyph mask of one bit per pixel paints where bits are set.
  auto glyph = Make(3, 1, 1);
  // The leftmost pixel is the highest bit, so 0x20 (0010 0000) sets x = 2.
  glyph->GetScanline(0)[0] = 0x20;
  auto rgb = Filled(3, 1, 5, 0xFF000000);
  rgb->CompositeMask(CCA_Rect(0, 0, 3, 1), *glyph, 0xFF00FF00, CCA_Point(0, 0), nullptr);
  EXPECT_EQ(0xFF00FF00u, rgb->GetPixel(2, 0));
  EXPECT_EQ(0xFF000000u, rgb->GetPixel(1, 0));
}

TEST(CCA_DibComposite, ClipRegionsLimitAndScale) {
  auto source = Filled(4, 4, 5, 0xFFFFFFFF);
  // A rectangle region: only its box is drawn, the origin follows it.
  auto dest = Filled(4, 4, 5, 0xFF000000);
  // The right and bottom edges of a rectangle are exclusive: this one covers columns 2 and 3.
  CCA_ClipRgn box(CCA_Rect(2, 0, 4, 4));
  EXPECT_EQ(1, dest->CompositeBitmap(CCA_Rect(0, 0, 4, 4), *source, CCA_Point(0, 0), &box));
  EXPECT_EQ(0xFF000000u, dest->GetPixel(1, 1));
  EXPECT_EQ(0xFFFFFFFFu, dest->GetPixel(2, 1));
  CCA_ClipRgn apart(CCA_Rect(10, 10, 12, 12));
  EXPECT_EQ(0, dest->CompositeBitmap(CCA_Rect(0, 0, 4, 4), *source, CCA_Point(0, 0), &apart));

  // A mask region scales the coverage.
  auto coverage = Make(2, 1, 3);
  // The mask is placed at (1, 1) below, so this byte governs page pixel (1, 1) and the next one,
  // 0, governs (2, 1).
  coverage->GetScanline(0)[0] = 128;
  coverage->GetScanline(0)[1] = 0;
  CCA_ClipRgn masked(CCA_Rect(0, 0, 1, 1));
  // The region takes ownership of the mask, hence release(). The new box also replaces the
  // rectangle given to the constructor.
  masked.SetMask(CCA_Rect(1, 1, 3, 2), coverage.release());
  ASSERT_EQ(CCA_ClipRgn::kMask, masked.GetKind());
  auto page = Filled(4, 4, 7, 0xFF000000);
  page->CompositeBitmap(CCA_Rect(0, 0, 4, 4), *source, CCA_Point(0, 0), &masked);
  EXPECT_EQ(0xFF808080u, page->GetPixel(1, 1));
  EXPECT_EQ(0xFF000000u, page->GetPixel(2, 1));
  // Outside the mask's box nothing is drawn, just as with a mask value of 0.
  EXPECT_EQ(0xFF000000u, page->GetPixel(0, 0));
  CCA_ClipRgn copy(masked);
  ASSERT_NE(nullptr, copy.GetMask());
  // A copied region has a mask of its own, so either region can be destroyed without affecting the
  // other.
  EXPECT_NE(masked.GetMask(), copy.GetMask());

  auto text = Filled(4, 4, 5, 0xFF000000);
  // Filling a format 3 mask stores the colour's alpha, 255 here. Multiplied by the region's 128 it
  // leaves a coverage of 128.
  auto full = Filled(4, 4, 3, 0xFF000000);
  text->CompositeMask(CCA_Rect(0, 0, 4, 4), *full, 0xFFFFFFFF, CCA_Point(0, 0), &masked);
  EXPECT_EQ(0xFF808080u, text->GetPixel(1, 1));
  EXPECT_EQ(0xFF000000u, text->GetPixel(2, 1));
}

TEST(CCA_DibComposite, BlendRectUsesTheColoursAlpha) {
  auto dest = Filled(4, 4, 5, 0xFF000000);
  CCA_Rect rect(-5, -5, 2, 2);
  // The rectangle is cut to (0, 0)-(2, 2), so pixel (2, 2) stays black.
  EXPECT_EQ(1, dest->BlendRect(&rect, 0x80FFFFFF));
  EXPECT_EQ(0xFF808080u, dest->GetPixel(1, 1));
  EXPECT_EQ(0xFF000000u, dest->GetPixel(2, 2));
  CCA_Rect apart(10, 10, 20, 20);
  EXPECT_EQ(0, dest->BlendRect(&apart, 0x80FFFFFF));
  // A null rectangle stands for the whole bitmap.
  EXPECT_EQ(1, dest->BlendRect(nullptr, 0xFFFFFFFF));
  EXPECT_EQ(0xFFFFFFFFu, dest->GetPixel(3, 3));
}

}  // namespace
