/*
 * Checks the bitmap class from creation and row layout through palettes, conversion, scaling and
 * turning to alpha. Formats are numbers: 1 and 3 are masks of 1 and 8 bits, 2 and 4 hold palette
 * indices of 1 and 8 bits, 5 is 24-bit colour, 6 is 32-bit colour with the fourth byte written as
 * 255, and 7 has alpha. Colours have alpha in the top byte and lie in memory lowest byte first.
 * Clone, CloneConvert, StretchTo, TransformTo and FlipImage return a new bitmap for the caller to
 * delete; Clear, FlipVertical and the alpha functions change the bitmap itself.
 */
#include "base/cca_dib.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/cca_dib_compositor.h"
#include "base/cca_matrix.h"
#include "dib_test_util.h"

using dib_test::Bit;
using dib_test::Filled;
using dib_test::Make;
using dib_test::SetBit;

namespace {

// Rows are padded to a multiple of four bytes: 33 one-bit pixels need 5 bytes and take 8, three
// 24-bit pixels need 9 and take 12. Zero or negative sizes, formats 0 and 8, and sizes too large
// to address are refused.
TEST(CCA_Dib, CreateSetsPitchAndRefusesBadSizes) {
  struct Case {
    int width, height, format;
    int ok;
    uint32_t pitch;
    int bpp;
  } cases[] = {
      {10, 1, 2, 1, 4, 1},    {33, 1, 2, 1, 8, 1},   {3, 1, 5, 1, 12, 24}, {3, 2, 4, 1, 4, 8},
      {1, 1, 7, 1, 4, 32},    {5, 1, 6, 1, 20, 32},  {0, 5, 5, 0, 0, 0},   {5, 0, 5, 0, 0, 0},
      {-1, 5, 5, 0, 0, 0},    {5, 5, 8, 0, 0, 0},    {5, 5, 0, 0, 0, 0},   {70000, 70000, 7, 0, 0, 0},
      {1 << 30, 4, 5, 0, 0, 0},
  };
  for (const Case& c : cases) {
    CCA_Dib dib;
    EXPECT_EQ(c.ok, dib.Create(c.width, c.height, c.format)) << c.width << "x" << c.height << " f" << c.format;
    // A refused bitmap stays empty: pitch 0, depth 0 and no buffer.
    EXPECT_EQ(c.pitch, dib.GetPitch());
    EXPECT_EQ(c.bpp, dib.GetBPP());
    EXPECT_EQ(c.ok != 0, dib.GetBuffer() != nullptr);
    if (c.ok) {
      // No palette table exists until an entry is set; the defaults are computed.
      EXPECT_EQ(nullptr, dib.GetPaletteTable());
      for (uint32_t i = 0; i < c.pitch * c.height; ++i) ASSERT_EQ(0, dib.GetBuffer()[i]) << "zero-filled";
    }
  }
  // 46340 * 46340 is 2147395600, just under 2^31. 70000 * 70000 pixels of four bytes would be 19.6
  // billion.
  EXPECT_TRUE(CA_DibSizeFits(46340, 46340, 4));
  EXPECT_FALSE(CA_DibSizeFits(70000, 70000, 7));
}

// CreateForRows is for callers that fill the rows themselves. The used column is the bytes that
// hold pixels: 3 * 3 = 9 of 12, or 10 bits in 2 of 4. Just the bytes after them are promised to be
// zero, so pixel bytes must be written before they are read.
TEST(CCA_Dib, CreateForRowsClearsOnlyThePadding) {
  struct Case {
    int width, format;
    uint32_t used;
  } cases[] = {{3, 5, 9}, {10, 2, 2}, {4, 7, 16}};
  for (const Case& c : cases) {
    CCA_Dib dib;
    ASSERT_EQ(1, dib.CreateForRows(c.width, 3, c.format));
    for (int y = 0; y < 3; ++y)
      for (uint32_t i = c.used; i < dib.GetPitch(); ++i) EXPECT_EQ(0, dib.GetScanline(y)[i]) << c.format;
  }
  CCA_Dib refused;
  EXPECT_EQ(0, refused.CreateForRows(0, 3, 5));
  EXPECT_EQ(0, refused.CreateForRows(70000, 70000, 7));
}

TEST(CCA_Dib, BorrowedBufferAndTakeOver) {
  uint8_t pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::unique_ptr<CCA_Dib> borrowed(new CCA_Dib());
  // With a buffer passed in, the bitmap works on the caller's memory and does not free it. Each
  // row is 4 bytes here, so pixel (0, 1) is bytes 5 to 8, read lowest first.
  ASSERT_EQ(1, borrowed->Create(1, 2, 7, pixels));
  EXPECT_TRUE(borrowed->IsBorrowed());
  EXPECT_EQ(0x08070605u, borrowed->GetPixel(0, 1));
  borrowed.reset();  // must not free the stack buffer

  CCA_Dib a, b;
  ASSERT_EQ(1, b.Create(3, 3, 4));
  b.SetPaletteEntry(7, 0xFF123456);
  // Remembered beforehand to show that the compositor object itself moves along with the buffer
  // and the palette.
  CCA_DibCompositor* moved = b.GetCompositor();
  a.TakeOver(b);
  EXPECT_EQ(3, a.GetWidth());
  EXPECT_EQ(4, a.GetFormat());
  EXPECT_EQ(0xFF123456u, a.GetPaletteEntry(7));
  EXPECT_EQ(moved, a.GetCompositor());
  // The compositor points back at its bitmap, so that pointer has to be redirected, or it would go
  // on drawing into the emptied one.
  EXPECT_EQ(&a, a.GetCompositor()->GetDib());
  EXPECT_EQ(nullptr, b.GetBuffer());
  EXPECT_EQ(nullptr, b.GetPaletteTable());
}

TEST(CCA_Dib, PaletteDefaultsAndTable) {
  auto one = Make(4, 1, 2), eight = Make(4, 1, 4), colour = Make(4, 1, 5);
  EXPECT_EQ(2, one->GetPaletteSize());
  EXPECT_EQ(256, eight->GetPaletteSize());
  EXPECT_EQ(0, colour->GetPaletteSize());
  EXPECT_EQ(0xFF000000u, one->GetPaletteEntry(0));
  EXPECT_EQ(0xFFFFFFFFu, one->GetPaletteEntry(1));
  // The default 8-bit palette is a grey ramp: entry i has all three channels equal to i.
  EXPECT_EQ(0xFF010101u, eight->GetPaletteEntry(1));
  EXPECT_EQ(0xFFFFFFFFu, eight->GetPaletteEntry(255));
  // The first write creates the table and fills it with the defaults before the entry is replaced.
  one->SetPaletteEntry(0, 0xFFFF0000);
  ASSERT_NE(nullptr, one->GetPaletteTable());
  EXPECT_EQ(0xFFFF0000u, one->GetPaletteEntry(0));
  EXPECT_EQ(0xFFFFFFFFu, one->GetPaletteEntry(1)) << "the rest of the table keeps the defaults";
  const uint32_t entries[3] = {1, 2, 3};
  // A short list replaces the first three entries and leaves the others at their defaults.
  eight->SetPalette(entries, 3);
  EXPECT_EQ(2u, eight->GetPaletteEntry(1));
  EXPECT_EQ(0xFF050505u, eight->GetPaletteEntry(5));
}

// Palette formats store the nearest entry. For pure blue on the grey ramp, x*x + x*x +
// (255-x)*(255-x) is smallest at x = 85, hence 0x555555. Formats 5 and 6 read back as opaque, and
// the mask formats 1 and 3 read as 0.
TEST(CCA_Dib, PixelsPerFormat) {
  struct Case {
    int format;
    uint32_t set, get;
  } cases[] = {
      {2, 0xFFFFFFFF, 0xFFFFFFFF}, {2, 0xFF101010, 0xFF000000}, {4, 0xFF808080, 0xFF808080},
      {4, 0xFF0000FF, 0xFF555555}, {5, 0x80123456, 0xFF123456}, {6, 0x00123456, 0xFF123456},
      {7, 0x80123456, 0x80123456}, {1, 0xFFFFFFFF, 0},          {3, 0xFFFFFFFF, 0},
  };
  for (const Case& c : cases) {
    auto dib = Make(3, 3, c.format);
    dib->SetPixel(1, 2, c.set);
    EXPECT_EQ(c.get, dib->GetPixel(1, 2)) << "format " << c.format;
    // Column 3 is just past the width; reads outside give 0 instead of touching the row padding.
    EXPECT_EQ(0u, dib->GetPixel(3, 0));
    EXPECT_EQ(0u, dib->GetPixel(-1, 0));
    dib->SetPixel(5, 5, c.set);  // ignored
  }
  auto rgb32 = Make(1, 1, 6);
  rgb32->SetPixel(0, 0, 0x00010203);
  EXPECT_EQ(255, rgb32->GetBuffer()[3]);
}

// Masks take their value from the alpha of the colour and ignore the rest: 0x7F000000 fills format
// 3 with 0x7F. Palette formats store an index, and the colour formats start with the lowest byte,
// 0x03 here. The width of 13 leaves the one-bit rows ending within a byte.
TEST(CCA_Dib, ClearFillsEveryFormat) {
  struct Case {
    int format;
    uint32_t colour;
    uint8_t firstByte;
  } cases[] = {
      {1, 0x80000000, 0xFF}, {1, 0x00FFFFFF, 0x00}, {2, 0xFFFFFFFF, 0xFF}, {2, 0xFF000000, 0x00},
      {3, 0x7F000000, 0x7F}, {4, 0xFF404040, 0x40}, {5, 0xFF010203, 0x03}, {6, 0x00010203, 0x03},
      {7, 0x00010203, 0x03},
  };
  for (const Case& c : cases) {
    auto dib = Make(13, 3, c.format);
    dib->Clear(c.colour);
    for (int y = 0; y < 3; ++y) EXPECT_EQ(c.firstByte, dib->GetScanline(y)[0]) << "format " << c.format;
  }
  auto rgb32 = Filled(2, 2, 6, 0x00010203);
  EXPECT_EQ(0xFF010203u, rgb32->GetPixel(1, 1));
  auto argb = Filled(2, 2, 7, 0x00010203);
  EXPECT_EQ(0x00010203u, argb->GetPixel(1, 1));
}

TEST(CCA_Dib, NearestPaletteEntryPrefersExactMatch) {
  auto dib = Make(1, 1, 4);
  dib->SetPaletteEntry(0, 0xFF102030);
  dib->SetPaletteEntry(1, 0xFF102031);
  dib->SetPaletteEntry(9, 0xFF102032);
  // Entries 0 and 1 are near misses at distance 2 and 1, so the search must not settle before it
  // has met the exact one at 9.
  EXPECT_EQ(9, dib->GetCompositor()->FindPaletteIndex(0xFF102032));
  // One below entry 0 and two below entry 1, so the nearest is 0.
  EXPECT_EQ(0, dib->GetCompositor()->FindPaletteIndex(0xFF10202F));
  CCA_Dib empty;
  // A bitmap without a format has no palette to search and gives index 0.
  EXPECT_EQ(0, empty.GetCompositor()->FindPaletteIndex(0xFFFFFFFF));
}

// Formats without alpha get the pixel laid over white: black at alpha 0x80 gives 255 * 127 / 255 =
// 127, or 0x7F. A transparent pixel turned to grey is white first and then 254. White from a
// one-bit source stays 255, because its two values map straight to 0 and 255.
TEST(CCA_Dib, ConversionTable) {
  struct Case {
    int from;
    uint32_t pixel;  // set on the source
    int to;
    uint32_t expect;  // GetPixel of the result
  } cases[] = {
      {5, 0xFFFFFFFF, 4, 0xFFFEFEFE},  // white gives 254
      {5, 0xFF000000, 4, 0xFF000000},  {6, 0xFFFFFFFF, 4, 0xFFFEFEFE}, {5, 0xFF102030, 6, 0xFF102030},
      {5, 0xFF102030, 7, 0xFF102030},  {6, 0xFF102030, 5, 0xFF102030}, {6, 0xFF102030, 7, 0xFF102030},
      {7, 0x00102030, 5, 0xFFFFFFFF},  // alpha 0 over white
      {7, 0xFF102030, 5, 0xFF102030},  {7, 0x80000000, 6, 0xFF7F7F7F}, {7, 0x00000000, 4, 0xFFFEFEFE},
      {4, 0xFF404040, 5, 0xFF404040},  {4, 0xFF404040, 7, 0xFF404040}, {2, 0xFFFFFFFF, 6, 0xFFFFFFFF},
      {2, 0xFFFFFFFF, 4, 0xFFFFFFFF},  {2, 0xFF000000, 7, 0xFF000000},
  };
  for (const Case& c : cases) {
    auto src = Make(2, 2, c.from);
    src->SetPixel(1, 1, c.pixel);
    std::unique_ptr<CCA_Dib> out(src->CloneConvert(c.to));
    ASSERT_NE(nullptr, out) << c.from << " -> " << c.to;
    EXPECT_EQ(c.to, out->GetFormat());
    EXPECT_EQ(c.expect, out->GetPixel(1, 1)) << c.from << " -> " << c.to;
  }
  // Masks carry no colour, so they convert to nothing, not even to their own format.
  for (int from : {1, 3})
    for (int to = 1; to <= 7; ++to) EXPECT_EQ(nullptr, std::unique_ptr<CCA_Dib>(Make(2, 2, from)->CloneConvert(to)));
  for (int to : {1, 2, 3}) EXPECT_EQ(nullptr, std::unique_ptr<CCA_Dib>(Make(2, 2, 5)->CloneConvert(to)));
  CCA_Rect apart(5, 5, 9, 9);
  // An area that misses the bitmap gives null, even if the format stays the same.
  EXPECT_EQ(nullptr, std::unique_ptr<CCA_Dib>(Make(2, 2, 4)->CloneConvert(4, &apart)));
}

TEST(CCA_Dib, OneBitToGreyKeepsBothColoursAndPaletteAlpha) {
  auto src = Make(2, 1, 2);
  src->SetPaletteEntry(0, 0xFFFF0000);
  src->SetPaletteEntry(1, 0x800000FF);
  SetBit(*src, 1, 0, 1);
  std::unique_ptr<CCA_Dib> grey(src->CloneConvert(4));
  EXPECT_EQ(0, grey->GetScanline(0)[0]);
  EXPECT_EQ(255, grey->GetScanline(0)[1]);
  // The two source colours move to entries 0 and 255, where the grey bytes now point. The entries
  // between keep the ramp, so 128 is still 0x808080.
  EXPECT_EQ(0xFFFF0000u, grey->GetPaletteEntry(0));
  EXPECT_EQ(0x800000FFu, grey->GetPaletteEntry(255));
  EXPECT_EQ(0xFF808080u, grey->GetPaletteEntry(128));
  std::unique_ptr<CCA_Dib> argb(src->CloneConvert(7));
  EXPECT_EQ(0x800000FFu, argb->GetPixel(1, 0)) << "palette alpha kept";
}

TEST(CCA_Dib, CloneCopiesAreaBitExact) {
  auto src = Make(20, 3, 2);
  for (int x = 0; x < 20; ++x) SetBit(*src, x, 1, (x % 3) == 0);
  src->SetPaletteEntry(0, 0xFF00FF00);
  // The area starts at bit 3, so bits have to be shifted across bytes. It is 14 x 2, and its row 0
  // is source row 1.
  CCA_Rect area(3, 1, 17, 3);
  std::unique_ptr<CCA_Dib> copy(src->Clone(&area));
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(14, copy->GetWidth());
  EXPECT_EQ(2, copy->GetHeight());
  for (int x = 0; x < 14; ++x) EXPECT_EQ(((x + 3) % 3) == 0, Bit(*copy, x, 0)) << x;
  // 14 pixels fill one byte and six bits of the next, which leaves the two lowest bits as padding.
  EXPECT_EQ(0, copy->GetScanline(0)[1] & 0x03) << "bits past the width stay clear";
  EXPECT_EQ(0xFF00FF00u, copy->GetPaletteEntry(0));
  CCA_Rect apart(30, 0, 40, 2);
  EXPECT_EQ(nullptr, src->Clone(&apart));
}

TEST(CCA_Dib, StretchSameSizeAndSinglePixel) {
  for (int format = 1; format <= 7; ++format) {
    auto src = Make(5, 4, format);
    for (int y = 0; y < 4; ++y)
      for (uint32_t x = 0; x < src->GetPitch(); ++x) src->GetScanline(y)[x] = static_cast<uint8_t>(x * 37 + y * 11);
    // The fill above also wrote to the fourth byte, which format 6 output holds at 255. It is set
    // here so that the comparison is about colour.
    if (format == 6)
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) src->GetScanline(y)[x * 4 + 3] = 255;
    std::unique_ptr<CCA_Dib> same(src->StretchTo(5, 4));
    ASSERT_NE(nullptr, same);
    EXPECT_TRUE(dib_test::SamePixels(*src, *same)) << "format " << format;

    auto dot = Make(1, 1, format);
    for (uint32_t i = 0; i < dot->GetPitch(); ++i) dot->GetBuffer()[i] = 0xC8;
    std::unique_ptr<CCA_Dib> big(dot->StretchTo(7, 3));
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 7; ++x) {
        // 0xC8 is 1100 1000, so the one pixel of a one-bit format is set; the other formats keep
        // the byte as it is.
        int expect = format <= 2 ? 1 : 0xC8;
        int got = big->GetBPP() == 1 ? Bit(*big, x, y) : big->GetScanline(y)[x * (big->GetBPP() / 8)];
        EXPECT_EQ(expect, got) << "format " << format;
      }
  }
}

TEST(CCA_Dib, StretchInterpolatesBetweenPixelCentres) {
  // Target centres 0.5 .. 3.5 fall at source positions -0.25, 0.25, 0.75
  // and 1.25 (centre to centre); the outer ones take the edge pixels.
  auto src = Make(2, 1, 4);
  src->GetScanline(0)[0] = 0;
  src->GetScanline(0)[1] = 200;
  std::unique_ptr<CCA_Dib> wide(src->StretchTo(4, 1));
  const uint8_t* row = wide->GetScanline(0);
  EXPECT_EQ(0, row[0]);
  // A quarter of the way from 0 to 200 is 50, and three quarters give 150.
  EXPECT_EQ(50, row[1]);
  EXPECT_EQ(150, row[2]);
  EXPECT_EQ(200, row[3]);
  // Halved, each target pixel is the mean of the two it covers.
  auto four = Make(4, 1, 4);
  for (int x = 0; x < 4; ++x) four->GetScanline(0)[x] = static_cast<uint8_t>(x * 60);
  std::unique_ptr<CCA_Dib> half(four->StretchTo(2, 1));
  // The pixels are 0, 60, 120 and 180: (0 + 60) / 2 = 30 and (120 + 180) / 2 = 150.
  EXPECT_EQ(30, half->GetScanline(0)[0]);
  EXPECT_EQ(150, half->GetScanline(0)[1]);
}

TEST(CCA_Dib, StretchKeepsOneBitAndGreatlyEnlargedImagesSharp) {
  // A 3 x 1 grey ramp (0, 100, 200) enlarged: three times it blends at the
  // seams; four times and more every target pixel is one source pixel,
  // the seams at exact multiples.
  auto ramp = Make(3, 1, 4);
  for (int x = 0; x < 3; ++x) ramp->GetScanline(0)[x] = static_cast<uint8_t>(x * 100);
  std::unique_ptr<CCA_Dib> three(ramp->StretchTo(9, 1));
  EXPECT_EQ(0, three->GetScanline(0)[1]);
  // Target pixel 2 has its source position at 2.5 / 3 - 0.5 = 0.33, hence 33; pixel 3 is at 0.67,
  // hence 67.
  EXPECT_EQ(33, three->GetScanline(0)[2]);
  EXPECT_EQ(67, three->GetScanline(0)[3]);
  for (int factor : {4, 5, 13}) {
    std::unique_ptr<CCA_Dib> big(ramp->StretchTo(3 * factor, 2));
    for (int x = 0; x < 3 * factor; ++x)
      for (int y = 0; y < 2; ++y) EXPECT_EQ((x / factor) * 100, big->GetScanline(y)[x]) << factor << " x " << x;
  }
  // A 1-bit pattern 1 0 1 1 0 stretched to 8 and to 3 pixels: each target
  // pixel takes the source pixel its centre falls in.
  auto bits = Make(5, 1, 2);
  bits->GetScanline(0)[0] = 0xB0;  // 1011 0...
  std::unique_ptr<CCA_Dib> wide(bits->StretchTo(8, 1));
  // The centre of target pixel 2 lies at 2.5 * 5 / 8 = 1.56, in source pixel 1, which is 0. The
  // row reads 1101 1100.
  EXPECT_EQ(0xDC, wide->GetScanline(0)[0]);  // source pixels 0 0 1 2 2 3 4 4
  std::unique_ptr<CCA_Dib> narrow(bits->StretchTo(3, 1));
  // The mask keeps the three valid pixels and ignores the padding bits.
  EXPECT_EQ(0xC0, narrow->GetScanline(0)[0] & 0xE0);  // source pixels 0 2 4
}

TEST(CCA_Dib, TransformIdentityAndBackgrounds) {
  // The background depends on the format: index 1 for format 2, index 0 for format 4, white for 5
  // and 6, transparent white for 7 and no coverage for the masks.
  struct Case {
    int format;
    uint32_t background;  // corner pixel as GetPixel reads it, or the raw bit/byte
  } cases[] = {{2, 1}, {4, 0}, {5, 0xFFFFFFFF}, {6, 0xFFFFFFFF}, {7, 0x00FFFFFF}, {3, 0}, {1, 0}};
  for (const Case& c : cases) {
    auto src = Make(6, 4, c.format);
    for (int y = 0; y < 4; ++y)
      for (uint32_t x = 0; x < src->GetPitch(); ++x) src->GetScanline(y)[x] = static_cast<uint8_t>(x * 29 + y * 7);
    if (c.format == 6)
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) src->GetScanline(y)[x * 4 + 3] = 255;
    // Started at 9 so that the zeros expected below must have been written by the call.
    int leftTop[2] = {9, 9};
    std::unique_ptr<CCA_Dib> same(src->TransformTo(CCA_Matrix(), leftTop));
    ASSERT_NE(nullptr, same);
    EXPECT_EQ(0, leftTop[0]);
    EXPECT_EQ(0, leftTop[1]);
    EXPECT_TRUE(dib_test::SamePixels(*src, *same)) << "format " << c.format;

    // A 45-degree turn leaves the corners of the bounding box outside.
    CCA_Matrix turn(0.70710678f, 0.70710678f, -0.70710678f, 0.70710678f, 0, 0);
    std::unique_ptr<CCA_Dib> turned(src->TransformTo(turn, leftTop));
    ASSERT_NE(nullptr, turned);
    // The lower left corner (0, 4) moves to x = -4 * 0.707 = -2.83, rounded down to -3. No corner
    // goes above y = 0. The caller needs this offset to place the result.
    EXPECT_EQ(-3, leftTop[0]);
    EXPECT_EQ(0, leftTop[1]);
    // Indexed and mask formats are read raw, since GetPixel would give a palette colour or 0 for
    // them.
    uint32_t corner = turned->GetBPP() == 1   ? Bit(*turned, 0, 0)
                      : turned->GetBPP() == 8 ? turned->GetScanline(0)[0]
                                              : turned->GetPixel(0, 0);
    EXPECT_EQ(c.background, corner) << "format " << c.format;
  }
}

TEST(CCA_Dib, QuarterTurnMovesPixels) {
  auto src = Make(3, 2, 4);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) src->GetScanline(y)[x] = static_cast<uint8_t>(10 * y + x);
  int leftTop[2];
  // This matrix sends (x, y) to (-y, x), so 3 x 2 becomes 2 x 3. The result is shifted to start at
  // 0: source pixel (0, 1), value 10, lands at (0, 0), and (2, 0), value 2, at (1, 2).
  std::unique_ptr<CCA_Dib> turned(src->TransformTo(CCA_Matrix(0, 1, -1, 0, 0, 0), leftTop));
  ASSERT_NE(nullptr, turned);
  EXPECT_EQ(2, turned->GetWidth());
  EXPECT_EQ(3, turned->GetHeight());
  // Clockwise on screen: the bottom-left source pixel lands top-left.
  EXPECT_EQ(10, turned->GetScanline(0)[0]);
  EXPECT_EQ(0, turned->GetScanline(0)[1]);
  EXPECT_EQ(2, turned->GetScanline(2)[1]);
}

TEST(CCA_Dib, FlipsMirrorEveryPixel) {
  auto src = Make(11, 2, 2);
  // Eleven pixels end within the second byte, so mirroring has to count from the width. Reversing
  // whole bytes would bring the five padding bits to the front.
  const int pattern[11] = {1, 1, 0, 1, 0, 0, 0, 1, 1, 0, 1};
  for (int x = 0; x < 11; ++x) SetBit(*src, x, 0, pattern[x]);
  std::unique_ptr<CCA_Dib> mirrored(src->FlipImage(1, 0));
  for (int x = 0; x < 11; ++x) EXPECT_EQ(pattern[10 - x], Bit(*mirrored, x, 0)) << x;
  // The arguments are horizontal and vertical. With both set, row 0 also moves to row 1.
  std::unique_ptr<CCA_Dib> both(src->FlipImage(1, 1));
  for (int x = 0; x < 11; ++x) EXPECT_EQ(pattern[10 - x], Bit(*both, x, 1)) << x;

  auto colour = Make(3, 3, 5);
  colour->SetPixel(0, 0, 0xFF112233);
  std::unique_ptr<CCA_Dib> flipped(colour->FlipImage(1, 1));
  EXPECT_EQ(0xFF112233u, flipped->GetPixel(2, 2));
  // Works in place, without a new bitmap: the pixel at (0, 0) moves to (0, 2).
  colour->FlipVertical();
  EXPECT_EQ(0xFF112233u, colour->GetPixel(0, 2));
}

TEST(CCA_Dib, AlphaScaling) {
  auto dib = Filled(3, 1, 7, 0xC8102030);
  // 200 * 128 / 255 is 100 (0x64), rounded down. The colour bytes are not scaled.
  dib->MultiplyAlpha(128);
  EXPECT_EQ(0x64102030u, dib->GetPixel(0, 0));

  auto rgb = Filled(10, 2, 5, 0xFF102030);
  auto bits = Make(10, 2, 1);
  SetBit(*bits, 9, 0, 1);
  SetBit(*bits, 0, 1, 1);
  // Format 5 has no room for alpha, so the bitmap itself becomes format 7. Pixels under a set bit
  // stay opaque and the others become transparent but keep their colour.
  rgb->MultiplyAlphaByMask(bits.get());
  ASSERT_EQ(7, rgb->GetFormat());
  EXPECT_EQ(0xFF102030u, rgb->GetPixel(9, 0));
  EXPECT_EQ(0x00102030u, rgb->GetPixel(8, 0));
  EXPECT_EQ(0xFF102030u, rgb->GetPixel(0, 1));

  auto argb = Filled(2, 2, 7, 0xFF000000);
  // A mask of one pixel with value 0x80, smaller than the bitmap: pixel (0, 0) is scaled and the
  // rest is left alone.
  auto grey = Filled(1, 1, 3, 0x80000000);
  argb->MultiplyAlphaByMask(grey.get());
  EXPECT_EQ(0x80u, argb->GetPixel(0, 0) >> 24);
  EXPECT_EQ(0xFFu, argb->GetPixel(1, 1) >> 24) << "outside the mask's size";
  // A null mask changes nothing; the next check still starts from 0x80.
  argb->MultiplyAlphaByMask(nullptr);

  auto colourMask = Filled(2, 2, 5, 0xFFFFFFFF);
  argb->MultiplyAlphaByMask(colourMask.get());
  // White turns into grey 254, not 255, so the alpha drops once more: 254 * 128 / 255 = 127.
  EXPECT_EQ(0xFEu * 0x80 / 255, argb->GetPixel(0, 0) >> 24) << "colour mask taken as grey";
}

TEST(CCA_Dib, SplitColor) {
  uint8_t low = 0, middle = 0, high = 0;
  // The outputs run from the lowest byte up, and the alpha 0xAA is not returned.
  CA_SplitColor(0xAA112233, &low, &middle, &high);
  EXPECT_EQ(0x33, low);
  EXPECT_EQ(0x22, middle);
  EXPECT_EQ(0x11, high);
}

}  // namespace
