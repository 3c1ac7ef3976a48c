// Every ternary raster operation of BitBlt and every mix of SetROP2, each
// checked against its truth table.
#include "gdi_test_util.h"

#include <gtest/gtest.h>

namespace {

using gditest::Canvas;

// The truth table of a ROP3 index applied bit by bit to 24-bit colours.
COLORREF Expected3(int index, COLORREF p, COLORREF s, COLORREF d) {
  COLORREF r = 0;
  for (int bit = 0; bit < 24; ++bit) {
    int pb = (p >> bit) & 1, sb = (s >> bit) & 1, db = (d >> bit) & 1;
    // The three bits form a row number from 0 to 7 with the pattern highest. SRCCOPY's 0xCC has
    // bits 2, 3, 6 and 7 set, which are the rows where the source bit is 1.
    if ((index >> (pb * 4 + sb * 2 + db)) & 1) r |= 1u << bit;
  }
  return r;
}

// Mix codes start at 1, so mix - 1 is the four-row table. R2_COPYPEN is 13, and 12 is binary 1100:
// the result is 1 in just the rows where the pen bit is 1.
COLORREF Expected2(int mix, COLORREF p, COLORREF d) {
  COLORREF r = 0;
  for (int bit = 0; bit < 24; ++bit) {
    int pb = (p >> bit) & 1, db = (d >> bit) & 1;
    if (((mix - 1) >> (pb * 2 + db)) & 1) r |= 1u << bit;
  }
  return r;
}

TEST(RasterOps, EveryTernaryOperationFollowsItsTruthTable) {
  // The middle bytes CC, AA and A5 pair up all eight combinations of pattern, source and
  // destination bits, so a wrong answer in any table row shows.
  const COLORREF P = 0x00F0CC55, S = 0x0033AAF0, D = 0x00C3A50F;
  Canvas src(1, 1, 24, S);
  HBRUSH brush = CreateSolidBrush(P);
  for (int index = 0; index < 256; ++index) {
    Canvas dst(1, 1, 32, D);
    HGDIOBJ old = SelectObject(dst.dc(), brush);
    // The index sits in bits 16 to 23. The low word stays zero, so BitBlt has to work from the
    // index alone.
    DWORD rop = static_cast<DWORD>(index) << 16;
    ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 1, 1, src.dc(), 0, 0, rop));
    EXPECT_EQ(dst.At(0, 0), Expected3(index, P, S, D)) << "ROP3 index " << index;
    SelectObject(dst.dc(), old);
  }
  DeleteObject(brush);
}

TEST(RasterOps, NamedCodesAreTheirOperations) {
  struct Case {
    DWORD rop;
    int index;
  };
  const Case cases[] = {{SRCCOPY, 0xCC},   {SRCPAINT, 0xEE},  {SRCAND, 0x88},    {SRCINVERT, 0x66},
                        {SRCERASE, 0x44},  {NOTSRCCOPY, 0x33}, {NOTSRCERASE, 0x11}, {MERGECOPY, 0xC0},
                        {MERGEPAINT, 0xBB}, {PATCOPY, 0xF0},  {PATPAINT, 0xFB},  {PATINVERT, 0x5A},
                        {DSTINVERT, 0x55}, {BLACKNESS, 0x00}, {WHITENESS, 0xFF}};
  for (const Case& c : cases) EXPECT_EQ(static_cast<int>((c.rop >> 16) & 0xFF), c.index);
}

TEST(RasterOps, EveryMixModeFollowsItsTruthTable) {
  const COLORREF pen = 0x0055AA0F, dest = 0x00F0F00F;
  for (int mix = R2_BLACK; mix <= R2_WHITE; ++mix) {
    Canvas c(4, 1, 24, dest);
    HPEN p = CreatePen(PS_SOLID, 1, pen);
    HGDIOBJ old = SelectObject(c.dc(), p);
    // SetROP2 returns the previous mode, which for a new context is R2_COPYPEN.
    EXPECT_EQ(SetROP2(c.dc(), mix), R2_COPYPEN);
    MoveToEx(c.dc(), 0, 0, nullptr);
    LineTo(c.dc(), 2, 0);  // pixels 0 and 1
    EXPECT_EQ(c.At(0, 0), Expected2(mix, pen, dest)) << "mix " << mix;
    EXPECT_EQ(c.At(2, 0), dest);
    SelectObject(c.dc(), old);
    DeleteObject(p);
  }
  Canvas c(1, 1);
  // 17 is one past R2_WHITE, and the refusal is reported as 0.
  EXPECT_EQ(SetROP2(c.dc(), 17), 0);
}

TEST(RasterOps, PatBltTakesOnlyOperationsWithoutSource) {
  Canvas c(4, 4, 24, 0x000000);
  HBRUSH b = CreateSolidBrush(0x0000FF);
  gditest::Selected sel(c.dc(), b);
  EXPECT_TRUE(PatBlt(c.dc(), 1, 1, 2, 2, PATCOPY));
  EXPECT_EQ(c.At(1, 1), 0x0000FFu);
  EXPECT_EQ(c.At(0, 0), 0x000000u);
  // The brush plays no part here: red 0x0000FF turns into 0xFFFF00 and black into white.
  EXPECT_TRUE(PatBlt(c.dc(), 0, 0, 4, 4, DSTINVERT));
  EXPECT_EQ(c.At(1, 1), 0xFFFF00u);
  EXPECT_EQ(c.At(0, 0), 0xFFFFFFu);
  EXPECT_FALSE(PatBlt(c.dc(), 0, 0, 1, 1, SRCCOPY));
}

}  // namespace
