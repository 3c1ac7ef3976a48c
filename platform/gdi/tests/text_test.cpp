// Fonts and text: face mapping, metrics and extents within a pixel of
// Windows' Arial, rendering, backgrounds and DrawText's layout.
#include "gdi_test_util.h"

#include <gtest/gtest.h>

#include <cwchar>

namespace {

using gditest::Canvas;
using gditest::Selected;

// A negative height asks for a character size without the internal leading, a positive one for the
// height of the whole cell. The caller owns the returned handle.
HFONT Font(const wchar_t* face, int height, int weight = FW_NORMAL) {
  return CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, face);
}

SIZE Extent(HDC dc, const wchar_t* text) {
  // Zeroed so that a failed measurement gives 0 by 0 instead of leftover values.
  SIZE s{};
  GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &s);
  return s;
}

TEST(Text, ArialMetricsAndExtentsAreWindowsOnesWithinAPixel) {
  // No window is needed: the screen's context serves for measuring and nothing is drawn on it.
  HDC dc = GetDC(nullptr);
  Selected font(dc, Font(L"Arial", -20));
  TEXTMETRICW tm;
  ASSERT_TRUE(GetTextMetricsW(dc, &tm));
  // Windows: Arial at -20 has a 23-pixel cell (ascent 19, descent 4).
  EXPECT_NEAR(tm.tmHeight, 23, 1);
  EXPECT_NEAR(tm.tmAscent, 19, 1);
  EXPECT_NEAR(tm.tmDescent, 4, 1);
  // This has to hold exactly, whatever the rounding allowed above, because the cell is made up of
  // these two parts.
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  // The internal leading is what the cell adds to the character size: 23 - 20 = 3.
  EXPECT_NEAR(tm.tmInternalLeading, 3, 1);
  EXPECT_NEAR(tm.tmAveCharWidth, 9, 1);
  SIZE s = Extent(dc, L"Hello World");
  // Windows measures 100 x 23 for this text.
  EXPECT_NEAR(s.cx, 100, 3);
  EXPECT_EQ(s.cy, tm.tmHeight);
  // Extents add up character by character.
  SIZE a = Extent(dc, L"Hello"), b = Extent(dc, L" World");
  // This holds only while advances are whole pixels and no kerning applies between the two parts.
  EXPECT_EQ(a.cx + b.cx, s.cx);
  // Starting from -1 shows that an empty text really writes a width of 0.
  SIZE empty{-1, -1};
  EXPECT_TRUE(GetTextExtentPoint32W(dc, L"", 0, &empty));
  EXPECT_EQ(empty.cx, 0);
  EXPECT_FALSE(GetTextExtentPoint32W(dc, L"x", -1, &empty));
  wchar_t face[LF_FACESIZE];
  // The count includes the terminator: five letters and one more.
  EXPECT_EQ(GetTextFaceW(dc, LF_FACESIZE, face), 6);
  EXPECT_STREQ(face, L"Arial");
  ReleaseDC(nullptr, dc);
}

TEST(Text, APositiveHeightIsTheCellHeight) {
  HDC dc = GetDC(nullptr);
  Selected font(dc, Font(L"Arial", 30));
  TEXTMETRICW tm;
  GetTextMetricsW(dc, &tm);
  EXPECT_NEAR(tm.tmHeight, 30, 1);
  ReleaseDC(nullptr, dc);
}

TEST(Text, BoldIsWiderAndChineseFacesAndCharactersHaveGlyphs) {
  HDC dc = GetDC(nullptr);
  SIZE normal, bold, cjk, cjkInArial;
  {
    // Each font has a block of its own, so its selection ends before the next font is selected.
    Selected f(dc, Font(L"Arial", -24));
    normal = Extent(dc, L"Watermark");
    cjkInArial = Extent(dc, L"水印");
  }
  {
    Selected f(dc, Font(L"Arial", -24, FW_BOLD));
    bold = Extent(dc, L"Watermark");
  }
  {
    Selected f(dc, Font(L"宋体", -24));
    cjk = Extent(dc, L"水印");
  }
  EXPECT_GT(bold.cx, normal.cx);
  // A full-width character is as wide as the character size, so two of them at 24 give 48.
  EXPECT_NEAR(cjk.cx, 48, 2);         // two full-width characters
  EXPECT_NEAR(cjkInArial.cx, 48, 2);  // linked from the CJK font
  ReleaseDC(nullptr, dc);
}

TEST(Text, TextOutDrawsInTheTextColourWithinItsCell) {
  Canvas c(120, 40, 24, 0x000000);
  Selected font(c.dc(), Font(L"Arial", -20));
  SetTextColor(c.dc(), 0xFFFFFF);
  // With no background painted, every pixel that is not black must be glyph ink.
  SetBkMode(c.dc(), TRANSPARENT);
  ASSERT_TRUE(TextOutW(c.dc(), 10, 5, L"HH", 2));
  SIZE s = Extent(c.dc(), L"HH");
  int inside = 0, outside = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) {
      if (c.At(x, y) == 0) continue;
      // The cell is half open: it starts at the anchor (10, 5), and the column at 10 + s.cx is
      // already outside.
      bool in = x >= 10 && x < 10 + s.cx && y >= 5 && y < 5 + s.cy;
      (in ? inside : outside)++;
    }
  EXPECT_GT(inside, 40);
  EXPECT_EQ(outside, 0);
  // Full coverage in the stems of H is the full text colour.
  EXPECT_GT(c.Count(0xFFFFFF), 20);
}

TEST(Text, AnOpaqueBackgroundFillsTheCell) {
  Canvas c(100, 40, 24, 0x000000);
  Selected font(c.dc(), Font(L"Arial", -16));
  SetBkColor(c.dc(), 0x0000FF);
  SetTextColor(c.dc(), 0xFFFFFF);
  // OPAQUE is the mode of a new context, so the test does not set it.
  EXPECT_EQ(GetBkMode(c.dc()), OPAQUE);
  TextOutW(c.dc(), 0, 0, L"ab", 2);
  SIZE s = Extent(c.dc(), L"ab");
  EXPECT_EQ(c.At(0, 0), 0x0000FFu);
  EXPECT_EQ(c.At(s.cx - 1, s.cy - 1), 0x0000FFu);
  // The background ends at column s.cx - 1, so the next column still has the canvas colour.
  EXPECT_EQ(c.At(s.cx, 0), 0x000000u);
}

TEST(Text, AlignmentMovesTheAnchor) {
  Canvas c(200, 60, 24, 0x000000);
  Selected font(c.dc(), Font(L"Arial", -20));
  SetBkColor(c.dc(), 0x00FF00);
  SIZE s = Extent(c.dc(), L"Mid");
  SetTextAlign(c.dc(), TA_CENTER | TA_BOTTOM);
  TextOutW(c.dc(), 100, 50, L"Mid", 3);
  // Half the width is rounded down to find the left edge. A width of 31 would start at 85 and end
  // at 115, which is why the right edge checked below uses (s.cx + 1) / 2.
  EXPECT_EQ(c.At(100 - s.cx / 2, 50 - s.cy), 0x00FF00u);
  EXPECT_EQ(c.At(100 + (s.cx + 1) / 2 - 1, 49), 0x00FF00u);
  // With TA_BOTTOM the anchor row lies just below the cell, so row 50 stays untouched.
  EXPECT_EQ(c.At(100, 50), 0x000000u);
}

TEST(Text, DrawTextMeasuresCentresAndWraps) {
  Canvas c(200, 100, 24, 0xFFFFFF);
  Selected font(c.dc(), Font(L"Arial", -16));
  TEXTMETRICW tm;
  GetTextMetricsW(c.dc(), &tm);
  // DT_CALCRECT draws nothing and rewrites right and bottom. The 200 is no limit here because
  // DT_WORDBREAK is not given, so right shrinks to the widest line.
  RECT calc{0, 0, 200, 0};
  int h = DrawTextW(c.dc(), L"one\ntwo", -1, &calc, DT_CALCRECT);
  EXPECT_EQ(h, 2 * tm.tmHeight);
  EXPECT_EQ(calc.bottom, 2 * tm.tmHeight);
  EXPECT_EQ(calc.right, Extent(c.dc(), L"one").cx > Extent(c.dc(), L"two").cx
                            ? Extent(c.dc(), L"one").cx
                            : Extent(c.dc(), L"two").cx);
  RECT prefix{0, 0, 200, 0};
  DrawTextW(c.dc(), L"&File", -1, &prefix, DT_CALCRECT | DT_SINGLELINE);
  // The '&' marks the next letter and takes no width of its own.
  EXPECT_EQ(prefix.right, Extent(c.dc(), L"File").cx);
  RECT narrow{0, 0, 60, 0};
  int wrapped = DrawTextW(c.dc(), L"aaa bbb ccc ddd", -1, &narrow, DT_CALCRECT | DT_WORDBREAK);
  // How many words fit in 60 pixels depends on the font's advances, so the test asks only for two
  // lines or more.
  EXPECT_GE(wrapped, 2 * tm.tmHeight);

  SetBkMode(c.dc(), TRANSPARENT);
  SetTextColor(c.dc(), 0x000000);
  RECT box{0, 0, 200, 100};
  DrawTextW(c.dc(), L"X", 1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // The ink sits around the middle of the box.
  int minX = 200, maxX = -1;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x)
      if (GetRValue(c.At(x, y)) < 128) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
      }
  // Only pixels darker than half count as ink, so faint anti-aliased edges do not shift the
  // measured middle.
  EXPECT_NEAR((minX + maxX) / 2, 100, 2);
}

TEST(Text, GetObjectGivesTheLogicalFont) {
  HFONT f = Font(L"Arial", -20, FW_BOLD);
  LOGFONTW lf;
  ASSERT_EQ(GetObjectW(f, sizeof(lf), &lf), static_cast<int>(sizeof(LOGFONTW)));
  EXPECT_EQ(lf.lfHeight, -20);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_STREQ(lf.lfFaceName, L"Arial");
  LOGFONTA la;
  // The same font object answers in the ANSI layout too, with its face name converted to narrow
  // characters.
  ASSERT_EQ(GetObjectA(f, sizeof(la), &la), static_cast<int>(sizeof(LOGFONTA)));
  EXPECT_STREQ(la.lfFaceName, "Arial");
  EXPECT_EQ(GetObjectType(f), static_cast<DWORD>(OBJ_FONT));
  DeleteObject(f);
}

}  // namespace
