// The dragged rectangle's frame: inverted with the brush, the last frame
// taken away.
#include "gdi_test_util.h"

#include <gtest/gtest.h>

namespace {

using gditest::Canvas;

// The drag frame is checked by drawing it on small canvases and reading rows back as text. The
// brush is XORed into the picture, so red turns white into cyan (0xFFFFFF ^ 0x0000FF = 0xFFFF00),
// and drawing the same frame again restores what was there. A call given the last rectangle
// therefore erases that frame as it draws the new one.
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kCyan = 0xFFFF00;  // white with red inverted away

TEST(DrawDragRect, InvertsABandOfTheGivenThickness) {
  Canvas c(10, 8);
  HBRUSH red = CreateSolidBrush(kRed);
  // Right and bottom are exclusive: columns 1 to 8 and rows 1 to 6.
  RECT r{1, 1, 9, 7};
  DrawDragRect(c.dc(), &r, SIZE{2, 2}, nullptr, SIZE{0, 0}, red, nullptr);
  EXPECT_EQ(c.Row(0, kCyan), "..........");
  EXPECT_EQ(c.Row(1, kCyan), ".########.");
  EXPECT_EQ(c.Row(2, kCyan), ".########.");
  EXPECT_EQ(c.Row(3, kCyan), ".##....##.");
  EXPECT_EQ(c.Row(4, kCyan), ".##....##.");
  EXPECT_EQ(c.Row(5, kCyan), ".########.");
  EXPECT_EQ(c.Row(6, kCyan), ".########.");
  EXPECT_EQ(c.Row(7, kCyan), "..........");
  DeleteObject(red);
}

TEST(DrawDragRect, OnBlackTheFrameIsTheBrushColour) {
  Canvas c(6, 6, 24, kBlack);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT r{0, 0, 6, 6};
  DrawDragRect(c.dc(), &r, SIZE{1, 1}, nullptr, SIZE{0, 0}, red, nullptr);
  EXPECT_EQ(c.Row(0, kRed), "######");
  EXPECT_EQ(c.Row(3, kRed), "#....#");
  // Four sides of 6 share four corners: 24 - 4 = 20.
  EXPECT_EQ(c.Count(kRed), 20);
  DeleteObject(red);
}

TEST(DrawDragRect, ARectangleThinnerThanTheBandIsFilledWhole) {
  Canvas c(6, 4);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT r{1, 1, 4, 3};
  DrawDragRect(c.dc(), &r, SIZE{2, 2}, nullptr, SIZE{0, 0}, red, nullptr);
  EXPECT_EQ(c.Row(1, kCyan), ".###..");
  EXPECT_EQ(c.Row(2, kCyan), ".###..");
  // All 3 x 2 pixels are inverted exactly once; a pixel inverted by two overlapping sides would
  // turn white again.
  EXPECT_EQ(c.Count(kCyan), 6);
  DeleteObject(red);
}

TEST(DrawDragRect, TheLastFrameIsTakenAwayAndEmptyRectanglesDrawNothing) {
  Canvas c(10, 8);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT first{1, 1, 9, 7}, second{2, 2, 6, 6}, empty{3, 3, 3, 5};
  DrawDragRect(c.dc(), &first, SIZE{1, 1}, nullptr, SIZE{0, 0}, red, nullptr);
  DrawDragRect(c.dc(), &second, SIZE{1, 1}, &first, SIZE{1, 1}, red, red);
  EXPECT_EQ(c.Row(1, kCyan), "..........");
  EXPECT_EQ(c.Row(2, kCyan), "..####....");
  EXPECT_EQ(c.Row(3, kCyan), "..#..#....");
  // Only the 4 x 4 frame is left: 16 pixels less its 2 x 2 inside.
  EXPECT_EQ(c.Count(kCyan), 12);
  // The empty rectangle adds nothing, but the last frame must still be erased.
  DrawDragRect(c.dc(), &empty, SIZE{1, 1}, &second, SIZE{1, 1}, red, red);
  EXPECT_EQ(c.Count(kCyan), 0);
  DrawDragRect(nullptr, &first, SIZE{1, 1}, nullptr, SIZE{0, 0}, red, nullptr);
  DeleteObject(red);
}

}  // namespace
