// Block transfers: copies between depths, the stretch modes, mirroring,
// alpha blending, transparent copies and the DIB functions.
#include "gdi_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using gditest::Canvas;

// Small pictures with known pixels are sent through the block transfer functions, and single
// destination pixels are compared with values worked out by hand. Most tests draw from one Canvas
// into another; the DIB tests build their own headers and byte rows, where row order and padding
// matter. Colours are COLORREF values, 0x00BBGGRR, so 0x0000FF is red, while DIB bytes are stored
// blue first.
TEST(Blit, BitBltCopiesBetweenDepthsAndClipsAtTheSource) {
  Canvas src(4, 3, 24, 0x102030);
  src.image().SetPixel(1, 1, 0x0000FF);
  for (int bpp : {24, 32}) {
    Canvas dst(6, 5, bpp, 0xFFFFFF);
    ASSERT_TRUE(BitBlt(dst.dc(), 2, 2, 4, 3, src.dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(dst.At(3, 3), 0x0000FFu) << bpp;
    EXPECT_EQ(dst.At(2, 2), 0x102030u) << bpp;
    EXPECT_EQ(dst.At(1, 1), 0xFFFFFFu) << bpp;
    // Source pixels that do not exist leave the destination alone.
    ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 2, 2, src.dc(), 3, 2, SRCCOPY));
    // Only source pixel (3, 2) exists in the 2 x 2 rectangle, and it lands at (0, 0).
    EXPECT_EQ(dst.At(0, 0), 0x102030u) << bpp;
    EXPECT_EQ(dst.At(1, 0), 0xFFFFFFu) << bpp;
  }
}

// Copying in place from left to right would smear pixel 0 over the row. The expected reds from x =
// 1 on are 0, 10, 20, 30, 40, the values before the copy.
TEST(Blit, OverlappingCopyOnOneSurfaceReadsFirst) {
  Canvas c(6, 1);
  for (int x = 0; x < 6; ++x) c.image().SetPixel(x, 0, RGB(x * 10, 0, 0));
  BitBlt(c.dc(), 1, 0, 5, 1, c.dc(), 0, 0, SRCCOPY);
  for (int x = 1; x < 6; ++x) EXPECT_EQ(GetRValue(c.At(x, 0)), (x - 1) * 10);
}

TEST(Blit, NearestStretchTurnsEachPixelIntoABlock) {
  Canvas src(3, 2);
  const COLORREF colours[6] = {0x000001, 0x000002, 0x000003, 0x000004, 0x000005, 0x000006};
  for (int i = 0; i < 6; ++i) src.image().SetPixel(i % 3, i / 3, colours[i]);
  Canvas dst(9, 6);
  SetStretchBltMode(dst.dc(), COLORONCOLOR);
  ASSERT_TRUE(StretchBlt(dst.dc(), 0, 0, 9, 6, src.dc(), 0, 0, 3, 2, SRCCOPY));
  // Both axes grow threefold, so (7, 4) comes from column 2 of row 1, which is colours[5].
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(dst.At(x, y), colours[(y / 3) * 3 + x / 3]) << x << "," << y;
}

TEST(Blit, HalftoneAveragesTheSourceArea) {
  Canvas src(4, 2);
  src.image().SetPixel(0, 0, RGB(0, 0, 0));
  src.image().SetPixel(1, 0, RGB(100, 0, 0));
  src.image().SetPixel(0, 1, RGB(200, 0, 0));
  src.image().SetPixel(1, 1, RGB(100, 40, 0));
  Canvas dst(2, 1);
  SetStretchBltMode(dst.dc(), HALFTONE);
  StretchBlt(dst.dc(), 0, 0, 2, 1, src.dc(), 0, 0, 4, 2, SRCCOPY);
  // Each destination pixel covers a 2 x 2 block: red is (0 + 100 + 200 + 100) / 4 = 100 and green
  // is 40 / 4 = 10. The right block was left at the canvas's white.
  EXPECT_EQ(dst.At(0, 0), RGB(100, 10, 0));
  EXPECT_EQ(dst.At(1, 0), RGB(255, 255, 255));
  // Three source pixels into two: the middle one is shared by coverage.
  Canvas row(3, 1);
  row.image().SetPixel(0, 0, RGB(0, 0, 0));
  row.image().SetPixel(1, 0, RGB(90, 0, 0));
  row.image().SetPixel(2, 0, RGB(180, 0, 0));
  Canvas two(2, 1);
  SetStretchBltMode(two.dc(), HALFTONE);
  StretchBlt(two.dc(), 0, 0, 2, 1, row.dc(), 0, 0, 3, 1, SRCCOPY);
  EXPECT_EQ(GetRValue(two.At(0, 0)), 30);   // (0 + 0.5 * 90) / 1.5
  EXPECT_EQ(GetRValue(two.At(1, 0)), 150);  // (0.5 * 90 + 180) / 1.5
}

TEST(Blit, TheDefaultModeAndsWhatShrinksTogether) {
  Canvas src(2, 1);
  src.image().SetPixel(0, 0, 0x0F0F0F);
  src.image().SetPixel(1, 0, 0xF0FF00);
  Canvas dst(1, 1);
  EXPECT_EQ(GetStretchBltMode(dst.dc()), BLACKONWHITE);
  StretchBlt(dst.dc(), 0, 0, 1, 1, src.dc(), 0, 0, 2, 1, SRCCOPY);
  // Per channel, 0x0F & 0xF0 = 0, 0x0F & 0xFF = 0x0F and 0x0F & 0x00 = 0.
  EXPECT_EQ(dst.At(0, 0), 0x000F00u);
}

TEST(Blit, NegativeWidthMirrors) {
  Canvas src(3, 1);
  for (int x = 0; x < 3; ++x) src.image().SetPixel(x, 0, RGB(x + 1, 0, 0));
  Canvas dst(3, 1);
  // Starting at x = 3 with width -3 covers columns 0 to 2 from right to left, so reds 1, 2, 3
  // arrive as 3, 2, 1.
  StretchBlt(dst.dc(), 3, 0, -3, 1, src.dc(), 0, 0, 3, 1, SRCCOPY);
  EXPECT_EQ(GetRValue(dst.At(0, 0)), 3);
  EXPECT_EQ(GetRValue(dst.At(2, 0)), 1);
}

// SRCPAINT ORs the stretched source with the destination, so green over red gives yellow.
TEST(Blit, StretchWithARasterOperationCombinesAfterStretching) {
  Canvas src(1, 1, 24, 0x00FF00);
  Canvas dst(2, 2, 24, 0x0000FF);
  StretchBlt(dst.dc(), 0, 0, 2, 2, src.dc(), 0, 0, 1, 1, SRCPAINT);
  EXPECT_EQ(dst.At(1, 1), 0x00FFFFu);
}

TEST(Blit, AlphaBlendWithConstantAndPixelAlpha) {
  Canvas src(1, 1, 24, RGB(200, 100, 0));
  Canvas dst(1, 1, 24, RGB(0, 100, 200));
  // A constant alpha of 128 gives about 200 * 128 / 255 = 100 for red and 200 * 127 / 255 = 100
  // for blue. The tolerance of 1 leaves room for rounding.
  BLENDFUNCTION half{AC_SRC_OVER, 0, 128, 0};
  ASSERT_TRUE(AlphaBlend(dst.dc(), 0, 0, 1, 1, src.dc(), 0, 0, 1, 1, half));
  COLORREF c = dst.At(0, 0);
  EXPECT_NEAR(GetRValue(c), 100, 1);
  EXPECT_NEAR(GetGValue(c), 100, 1);
  EXPECT_NEAR(GetBValue(c), 100, 1);

  // A 32-bit DIB section with premultiplied alpha: 25 % white.
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = 1;
  bi.bmiHeader.biHeight = 1;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  // Premultiplied means that the colour bytes already carry the alpha, so over black the result is
  // 64. Multiplying by alpha again would give about 16.
  uint8_t px[4] = {64, 64, 64, 64};
  memcpy(bits, px, 4);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, dib);
  Canvas black(1, 1, 24, 0);
  BLENDFUNCTION perPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(AlphaBlend(black.dc(), 0, 0, 1, 1, mem, 0, 0, 1, 1, perPixel));
  EXPECT_NEAR(GetRValue(black.At(0, 0)), 64, 1);
  // A source rectangle outside the source fails, as on Windows.
  EXPECT_FALSE(AlphaBlend(black.dc(), 0, 0, 1, 1, mem, 0, 0, 2, 1, perPixel));
  // The bitmap is taken out of the context first, because GDI does not delete a bitmap that is
  // still selected.
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(dib);
}

TEST(Blit, AlphaBlendStretchesByNearestWhateverTheMode) {
  Canvas src(2, 1);
  src.image().SetPixel(0, 0, RGB(0, 0, 0));
  src.image().SetPixel(1, 0, RGB(200, 0, 0));
  Canvas dst(1, 1);
  SetStretchBltMode(dst.dc(), HALFTONE);
  BLENDFUNCTION opaque{AC_SRC_OVER, 0, 255, 0};
  AlphaBlend(dst.dc(), 0, 0, 1, 1, src.dc(), 0, 0, 2, 1, opaque);
  COLORREF c = dst.At(0, 0);
  // Averaging would give a red of 100, so either source pixel proves that HALFTONE was not
  // applied.
  EXPECT_TRUE(c == RGB(0, 0, 0) || c == RGB(200, 0, 0));
}

TEST(Blit, TransparentBltSkipsTheKeyColour) {
  Canvas src(2, 1);
  src.image().SetPixel(0, 0, RGB(100, 100, 100));
  src.image().SetPixel(1, 0, RGB(1, 2, 3));
  Canvas dst(2, 1, 24, 0xABCDEF);
  TransparentBlt(dst.dc(), 0, 0, 2, 1, src.dc(), 0, 0, 2, 1, RGB(100, 100, 100));
  EXPECT_EQ(dst.At(0, 0), 0xABCDEFu);
  EXPECT_EQ(dst.At(1, 0), RGB(1, 2, 3));
}

// A positive h describes a bottom-up picture and a negative one a top-down picture. The zeroed
// compression field means BI_RGB.
BITMAPINFO Info24(int w, int h) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  return bi;
}

TEST(Blit, StretchDIBitsReadsBottomUpRowsFromTheBottom) {
  // Two rows, bottom-up: the first stored row is the bottom one.
  std::vector<uint8_t> bits(8, 0);
  // One 24-bit pixel takes 3 bytes and is padded to 4, so the second stored row begins at byte 4.
  // Red is the third byte of a pixel.
  bits[2] = 0xFF;      // stored row 0 (bottom): red
  bits[4 + 0] = 0xFF;  // stored row 1 (top): blue
  BITMAPINFO bi = Info24(1, 2);
  Canvas dst(1, 2);
  EXPECT_EQ(StretchDIBits(dst.dc(), 0, 0, 1, 2, 0, 0, 1, 2, bits.data(), &bi, DIB_RGB_COLORS,
                          SRCCOPY),
            2);
  EXPECT_EQ(dst.At(0, 0), 0xFF0000u);  // blue on top
  EXPECT_EQ(dst.At(0, 1), 0x0000FFu);
  // The source rectangle (0, 0, 1, 1) of a bottom-up DIB is its bottom row.
  Canvas one(1, 1);
  StretchDIBits(one.dc(), 0, 0, 1, 1, 0, 0, 1, 1, bits.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(one.At(0, 0), 0x0000FFu);
  Canvas band(1, 2);
  EXPECT_EQ(SetDIBitsToDevice(band.dc(), 0, 0, 1, 2, 0, 0, 0, 2, bits.data(), &bi, DIB_RGB_COLORS), 2);
  EXPECT_EQ(band.At(0, 0), 0xFF0000u);
  EXPECT_EQ(band.At(0, 1), 0x0000FFu);
}

TEST(Blit, DibSectionBitsAreTheBitmapsPixelsAndGetDIBitsReadsThem) {
  BITMAPINFO bi = Info24(2, -2);  // top-down
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  ASSERT_NE(bits, nullptr);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, dib);
  SetPixel(mem, 1, 0, 0x00FF00);
  EXPECT_EQ(static_cast<uint8_t*>(bits)[3 + 1], 0xFF);  // row 0 is first, green in byte 1
  DIBSECTION ds;
  ASSERT_EQ(GetObjectW(dib, sizeof(ds), &ds), static_cast<int>(sizeof(DIBSECTION)));
  EXPECT_EQ(ds.dsBm.bmBits, bits);
  // Two 24-bit pixels take 6 bytes, rounded up to a multiple of four.
  EXPECT_EQ(ds.dsBm.bmWidthBytes, 8);
  EXPECT_EQ(ds.dsBmih.biHeight, -2);

  BITMAPINFO q{};
  q.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  // With no buffer and a zero bit count, GetDIBits only fills in the header.
  EXPECT_NE(GetDIBits(mem, dib, 0, 2, nullptr, &q, DIB_RGB_COLORS), 0);
  EXPECT_EQ(q.bmiHeader.biWidth, 2);
  EXPECT_EQ(q.bmiHeader.biBitCount, 24);
  BITMAPINFO want = Info24(2, 2);  // bottom-up, 32 bits
  want.bmiHeader.biBitCount = 32;
  // The 0xEE filler differs from the expected 0xFF, so a byte that was never written cannot pass
  // the check.
  std::vector<uint8_t> out(16, 0xEE);
  SelectObject(mem, old);  // a bitmap is read while not selected, as Windows asks
  EXPECT_EQ(GetDIBits(mem, dib, 0, 2, out.data(), &want, DIB_RGB_COLORS), 2);
  // Rows are 2 * 4 = 8 bytes, so this is the second stored row, second pixel, green byte.
  EXPECT_EQ(out[8 + 4 + 1], 0xFF);  // the top row is stored last
  DeleteDC(mem);
  DeleteObject(dib);
}

// A new memory context holds a 1 x 1 monochrome bitmap, and compatible bitmaps take their depth
// from what is selected. Once the colour bitmap is selected, the same context reports 32 bits.
TEST(Blit, ACompatibleBitmapOfAFreshMemoryContextIsMonochrome) {
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP mono = CreateCompatibleBitmap(mem, 4, 4);
  HBITMAP colour = CreateCompatibleBitmap(screen, 4, 4);
  BITMAP bm;
  GetObjectW(mono, sizeof(bm), &bm);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  GetObjectW(colour, sizeof(bm), &bm);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  // Unlike a DIB section, a compatible bitmap does not expose its pixels through bmBits.
  EXPECT_EQ(bm.bmBits, nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
  HGDIOBJ old = SelectObject(mem, colour);
  EXPECT_EQ(GetDeviceCaps(mem, BITSPIXEL), 32);
  // A bitmap lives in one memory context at a time.
  HDC other = CreateCompatibleDC(screen);
  EXPECT_EQ(SelectObject(other, colour), nullptr);
  SelectObject(mem, old);
  EXPECT_NE(SelectObject(other, colour), nullptr);
  // The contexts go before the bitmaps, since colour is still selected in this one.
  DeleteDC(other);
  DeleteDC(mem);
  DeleteObject(mono);
  DeleteObject(colour);
  ReleaseDC(nullptr, screen);
}

}  // namespace
