// Engine bitmaps: sizes and formats, pixel access, conversion, resampling,
// placement and the alpha work of soft masks.
#include "pdf/engine/pdf_bitmap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using pdf_engine::Bitmap;

// Checks Bitmap on images small enough for each result to be worked out by hand. Make records a
// failure when Create refuses, and SetRgb writes a pixel's bytes straight into a row. The tests
// fill rows, run one operation and compare either raw row bytes or GetPixel, which gives alpha,
// red, green and blue from the high byte down. Several expected values rely on a new bitmap
// starting as zero bytes.
Bitmap Make(int w, int h, int format) {
  Bitmap b;
  EXPECT_TRUE(b.Create(w, h, format));
  return b;
}

// Stores blue first, then green and red. The format must have at least three whole bytes a pixel;
// alpha is set, to opaque, for Argb alone.
void SetRgb(Bitmap& b, int x, int y, int r, int g, int bl) {
  int step = b.bpp() / 8;
  uint8_t* p = b.row(y) + x * step;
  p[0] = static_cast<uint8_t>(bl);
  p[1] = static_cast<uint8_t>(g);
  p[2] = static_cast<uint8_t>(r);
  if (b.format() == pdf_engine::kBitmapArgb) p[3] = 255;
}

TEST(PdfBitmap, CreateChecksSizeAndFormat) {
  struct Case {
    int w, h, format;
    bool ok;
    size_t pitch;
  };
  // Rows are padded to a multiple of four bytes: 33 one-bit pixels need 5 bytes and take 8, and so
  // do five one-byte pixels.
  const std::vector<Case> cases = {
      {3, 2, pdf_engine::kBitmapRgb, true, 12},
      {33, 1, pdf_engine::kBitmap1, true, 8},
      {5, 1, pdf_engine::kBitmapMask8, true, 8},
      {2, 2, pdf_engine::kBitmapArgb, true, 8},
      {1, 1, pdf_engine::kBitmapCmyk, true, 4},
      {2, 2, pdf_engine::kBitmapRgbAlpha24, false, 0},
      {2, 2, pdf_engine::kBitmapCmykAlpha8, false, 0},
      {0, 2, pdf_engine::kBitmapRgb, false, 0},
      {2, -1, pdf_engine::kBitmapRgb, false, 0},
      // above 10^8 pixels: refused without allocating
      {20000, 10000, pdf_engine::kBitmapMask1, false, 0},
  };
  for (const Case& c : cases) {
    Bitmap b;
    EXPECT_EQ(b.Create(c.w, c.h, c.format), c.ok) << c.w << "x" << c.h << " " << c.format;
    if (c.ok) {
      EXPECT_EQ(b.pitch(), c.pitch);
      EXPECT_EQ(b.format(), c.format);
      // A format's value holds its alpha kind above the low eight bits.
      EXPECT_EQ(pdf_engine::BitmapAlphaKind(c.format), c.format >> 8);
    } else {
      EXPECT_TRUE(b.empty());
    }
  }
}

TEST(PdfBitmap, ClearAndGetPixelPerFormat) {
  struct Case {
    int format;
    uint32_t clear, want;
  };
  // Formats without alpha read back as opaque, so 0x80 becomes 0xFF for Rgb32. Masks store the
  // clear colour's alpha and ignore its red, green and blue: 0x80 reads back as grey 808080. The
  // one-bit format turns F0F0F0 into white.
  const std::vector<Case> cases = {
      {pdf_engine::kBitmapRgb, 0xFF102030, 0xFF102030},
      {pdf_engine::kBitmapRgb32, 0x80102030, 0xFF102030},
      {pdf_engine::kBitmapArgb, 0x80102030, 0x80102030},
      {pdf_engine::kBitmapMask8, 0x80000000, 0xFF808080},
      {pdf_engine::kBitmapMask1, 0xFF000000, 0xFFFFFFFF},
      {pdf_engine::kBitmap8, 0xFF7F7F7F, 0xFF7F7F7F},
      {pdf_engine::kBitmap1, 0xFFF0F0F0, 0xFFFFFFFF},
      {pdf_engine::kBitmapCmyk, 0xFF00FFFF, 0xFF00FFFF},
  };
  for (const Case& c : cases) {
    Bitmap b = Make(3, 2, c.format);
    b.Clear(c.clear);
    EXPECT_EQ(b.GetPixel(2, 1), c.want) << std::hex << c.format;
    // Column 3 is one past the last, and a pixel outside the bitmap reads as 0.
    EXPECT_EQ(b.GetPixel(3, 0), 0u);
  }
}

TEST(PdfBitmap, ConvertsBetweenFormats) {
  Bitmap cmyk = Make(3, 1, pdf_engine::kBitmapCmyk);
  // Four bytes a pixel, cyan, magenta, yellow and black: no ink, full cyan and full black,
  // expected as white, cyan and black.
  const uint8_t samples[] = {0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255};
  std::copy(samples, samples + 12, cmyk.row(0));
  auto rgb = cmyk.ConvertTo(pdf_engine::kBitmapRgb32);
  ASSERT_TRUE(rgb);
  EXPECT_EQ(rgb->GetPixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(rgb->GetPixel(1, 0), 0xFF00FFFFu);
  EXPECT_EQ(rgb->GetPixel(2, 0), 0xFF000000u);

  Bitmap colour = Make(2, 1, pdf_engine::kBitmapRgb);
  SetRgb(colour, 0, 0, 255, 255, 255);
  SetRgb(colour, 1, 0, 255, 0, 0);
  auto grey = colour.ConvertTo(pdf_engine::kBitmap8);
  ASSERT_TRUE(grey);
  EXPECT_EQ(grey->row(0)[0], 255);
  EXPECT_EQ(grey->row(0)[1], 76);  // red's luminance
  auto argb = colour.ConvertTo(pdf_engine::kBitmapArgb);
  ASSERT_TRUE(argb);
  EXPECT_EQ(argb->GetPixel(1, 0), 0xFFFF0000u);

  Bitmap mask = Make(9, 1, pdf_engine::kBitmapMask1);
  // The top bit is the leftmost pixel, so these two bytes set pixels 0 and 8; the ninth pixel
  // tests the step into a second byte.
  mask.row(0)[0] = 0x80;
  mask.row(0)[1] = 0x80;
  auto mask8 = mask.ConvertTo(pdf_engine::kBitmapMask8);
  ASSERT_TRUE(mask8);
  EXPECT_EQ(mask8->row(0)[0], 255);
  EXPECT_EQ(mask8->row(0)[1], 0);
  EXPECT_EQ(mask8->row(0)[8], 255);

  Bitmap palette = Make(2, 1, pdf_engine::kBitmap1);
  palette.SetPalette({0xFFFF0000, 0xFF0000FF});
  // The top two bits are 0 and 1, so pixel 0 takes the red entry and pixel 1 the blue one.
  palette.row(0)[0] = 0x40;
  auto from_palette = palette.ConvertTo(pdf_engine::kBitmapRgb);
  ASSERT_TRUE(from_palette);
  EXPECT_EQ(from_palette->GetPixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(from_palette->GetPixel(1, 0), 0xFF0000FFu);

  EXPECT_FALSE(colour.ConvertTo(pdf_engine::kBitmapRgbAlpha24));
  EXPECT_FALSE(colour.Convert(pdf_engine::kBitmapCmykAlpha));
  // Convert works in place, so after a refusal the bitmap must still have its old format.
  EXPECT_EQ(colour.format(), pdf_engine::kBitmapRgb);
  EXPECT_TRUE(colour.Convert(pdf_engine::kBitmapArgb));
  EXPECT_EQ(colour.format(), pdf_engine::kBitmapArgb);
  EXPECT_EQ(colour.GetPixel(0, 0), 0xFFFFFFFFu);
}

TEST(PdfBitmap, StretchAveragesOrRepeats) {
  Bitmap wide = Make(4, 1, pdf_engine::kBitmapMask8);
  const uint8_t values[] = {0, 100, 200, 255};
  std::copy(values, values + 4, wide.row(0));
  auto half = wide.Stretch(2, 1);
  ASSERT_TRUE(half);
  // Shrinking averages each pair: (0 + 100) / 2 = 50, and (200 + 255) / 2 = 227.5, which rounds to
  // 228.
  EXPECT_EQ(half->row(0)[0], 50);
  EXPECT_EQ(half->row(0)[1], 228);

  Bitmap small = Make(2, 1, pdf_engine::kBitmapRgb);
  SetRgb(small, 0, 0, 255, 0, 0);
  SetRgb(small, 1, 0, 0, 0, 255);
  auto big = small.Stretch(4, 2);
  ASSERT_TRUE(big);
  // Enlarging repeats pixels: columns 0 and 1 are red, 2 and 3 blue, with no blend at the border.
  EXPECT_EQ(big->GetPixel(1, 1), 0xFFFF0000u);
  EXPECT_EQ(big->GetPixel(2, 0), 0xFF0000FFu);

  Bitmap bits = Make(2, 1, pdf_engine::kBitmapMask1);
  bits.row(0)[0] = 0x80;
  auto bits4 = bits.Stretch(4, 1);
  ASSERT_TRUE(bits4);
  // The bits 10 become 1100, which is 0xC0; the four bits past the width are masked off.
  EXPECT_EQ(bits4->row(0)[0] & 0xF0, 0xC0);
  EXPECT_FALSE(bits.Stretch(0, 1));
}

TEST(PdfBitmap, CopyInClipsAtTheEdges) {
  Bitmap target = Make(4, 2, pdf_engine::kBitmapRgb);
  Bitmap tile = Make(2, 2, pdf_engine::kBitmapRgb);
  tile.Clear(0xFF00FF00);
  // Just the tile's first pixel fits; cutting off the rest still counts as success.
  EXPECT_TRUE(target.CopyIn(3, 1, tile));
  EXPECT_EQ(target.GetPixel(3, 1), 0xFF00FF00u);
  EXPECT_EQ(target.GetPixel(2, 1), 0xFF000000u);
  EXPECT_EQ(target.GetPixel(3, 0), 0xFF000000u);
  // The tile's first column falls outside and its second lands in column 0.
  EXPECT_TRUE(target.CopyIn(-1, 0, tile));
  EXPECT_EQ(target.GetPixel(0, 0), 0xFF00FF00u);
  EXPECT_EQ(target.GetPixel(1, 0), 0xFF000000u);

  Bitmap bits = Make(10, 1, pdf_engine::kBitmapMask1);
  Bitmap one = Make(3, 1, pdf_engine::kBitmapMask1);
  one.Clear(0xFF000000);
  EXPECT_TRUE(bits.CopyIn(6, 0, one));
  // Pixels 6 to 8 are set: the last two bits of the first byte and the top bit of the second.
  EXPECT_EQ(bits.row(0)[0], 0x03);
  EXPECT_EQ(bits.row(0)[1], 0x80);

  Bitmap other = Make(2, 2, pdf_engine::kBitmapArgb);
  // A tile of another format is refused, not converted.
  EXPECT_FALSE(target.CopyIn(0, 0, other));
}

TEST(PdfBitmap, FlipRowsSwapsTopAndBottom) {
  // With an odd height the middle row must stay where it is.
  Bitmap b = Make(1, 3, pdf_engine::kBitmapMask8);
  b.row(0)[0] = 1;
  b.row(1)[0] = 2;
  b.row(2)[0] = 3;
  b.FlipRows();
  EXPECT_EQ(b.row(0)[0], 3);
  EXPECT_EQ(b.row(1)[0], 2);
  EXPECT_EQ(b.row(2)[0], 1);
}

TEST(PdfBitmap, MatteIsUnpremultipliedAndMaskBecomesAlpha) {
  Bitmap b = Make(3, 1, pdf_engine::kBitmapArgb);
  SetRgb(b, 0, 0, 100, 100, 100);
  SetRgb(b, 1, 0, 200, 50, 10);
  SetRgb(b, 2, 0, 7, 7, 7);
  Bitmap mask = Make(3, 1, pdf_engine::kBitmapMask8);
  mask.row(0)[0] = 128;
  mask.row(0)[1] = 100;
  mask.row(0)[2] = 0;
  // With a black matte each component becomes c x 255 / mask, with the fraction dropped: for mask
  // 100, 200 gives 510 and is clamped to 255, 50 gives 127 and 10 gives 25.
  ASSERT_TRUE(b.UnpremultiplyMatte(mask, 0x000000));
  EXPECT_EQ(b.GetPixel(0, 0) & 0xFFFFFF, 0xC7C7C7u);  // 100 x 255 / 128
  EXPECT_EQ(b.GetPixel(1, 0) & 0xFFFFFF, 0xFF7F19u);  // red clamped
  EXPECT_EQ(b.GetPixel(2, 0) & 0xFFFFFF, 0x070707u);  // mask 0: as it was

  Bitmap white = Make(1, 1, pdf_engine::kBitmapArgb);
  SetRgb(white, 0, 0, 255, 191, 128);
  Bitmap m = Make(1, 1, pdf_engine::kBitmapMask8);
  m.row(0)[0] = 128;
  ASSERT_TRUE(white.UnpremultiplyMatte(m, 0xFFFFFF));
  // With a white matte the distance from 255 is scaled: 191 is 64 below, 64 x 255 / 128 = 127.5 is
  // cut to 127, and 255 - 127 = 128, or 0x80.
  EXPECT_EQ(white.GetPixel(0, 0) & 0xFFFFFF, 0xFF8002u);

  ASSERT_TRUE(b.MultiplyMask(mask));
  // SetRgb left alpha at 255, so the product is the mask value itself.
  EXPECT_EQ(b.GetPixel(0, 0) >> 24, 128u);
  EXPECT_EQ(b.GetPixel(2, 0) >> 24, 0u);

  Bitmap rgb = Make(9, 1, pdf_engine::kBitmapRgb);
  Bitmap bits = Make(9, 1, pdf_engine::kBitmapMask1);
  bits.row(0)[1] = 0x80;
  ASSERT_TRUE(rgb.MultiplyMask(bits));
  // Rgb has no room for alpha, so the bitmap itself changes to Argb. The one-bit mask has just
  // pixel 8 set, which stays opaque while pixel 0 becomes clear.
  EXPECT_EQ(rgb.format(), pdf_engine::kBitmapArgb);
  EXPECT_EQ(rgb.GetPixel(0, 0) >> 24, 0u);
  EXPECT_EQ(rgb.GetPixel(8, 0) >> 24, 255u);

  Bitmap wrong = Make(2, 1, pdf_engine::kBitmapMask8);
  // The mask is 2 pixels wide and the bitmap 9; sizes that differ are refused, with no stretching.
  EXPECT_FALSE(rgb.MultiplyMask(wrong));
  EXPECT_FALSE(rgb.UnpremultiplyMatte(wrong, 0));
}

}  // namespace
