// Lines and shapes: Windows' pixel rules, pens and brushes, origins,
// clipping and saved states.
#include "gdi_test_util.h"

#include <gtest/gtest.h>

namespace {

using gditest::Canvas;
using gditest::Selected;

constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kWhite = 0xFFFFFF;

TEST(Shapes, RectangleFramesItsBoxLeavingOutRightAndBottom) {
  // The box covers columns 1 to 5 and rows 1 to 4, since 6 and 5 are exclusive. The frame takes
  // the outermost of these and leaves columns 2 to 4 of the inner rows to the brush.
  Canvas c(8, 6);
  Selected pen(c.dc(), CreatePen(PS_SOLID, 1, kRed));
  Selected brush(c.dc(), CreateSolidBrush(kBlue));
  ASSERT_TRUE(Rectangle(c.dc(), 1, 1, 6, 5));
  EXPECT_EQ(c.Row(0, kRed), "........");
  EXPECT_EQ(c.Row(1, kRed), ".#####..");
  EXPECT_EQ(c.Row(2, kRed), ".#...#..");
  EXPECT_EQ(c.Row(2, kBlue), "..###...");
  EXPECT_EQ(c.Row(4, kRed), ".#####..");
  EXPECT_EQ(c.Row(5, kRed), "........");
}

TEST(Shapes, WithoutAPenTheBrushFillsOnePixelLess) {
  Canvas c(8, 6);
  Selected brush(c.dc(), CreateSolidBrush(kBlue));
  // With no frame to draw, the fill also gives up the last column and row of the box: columns 1 to
  // 4 by rows 1 to 3, which makes the 12 pixels counted below.
  SelectObject(c.dc(), GetStockObject(NULL_PEN));
  Rectangle(c.dc(), 1, 1, 6, 5);
  EXPECT_EQ(c.Row(1, kBlue), ".####...");
  EXPECT_EQ(c.Row(3, kBlue), ".####...");
  EXPECT_EQ(c.Row(4, kBlue), "........");
  EXPECT_EQ(c.Count(kBlue), 12);
}

TEST(Shapes, AWidePenIsCentredOnTheFrame) {
  Canvas c(12, 10);
  Selected pen(c.dc(), CreatePen(PS_SOLID, 3, kRed));
  SelectObject(c.dc(), GetStockObject(NULL_BRUSH));
  Rectangle(c.dc(), 2, 2, 9, 8);  // frame path from (2,2) to (8,7)
  EXPECT_EQ(c.Row(0, kRed), "............");
  EXPECT_EQ(c.Row(1, kRed), ".#########..");
  // A pen of width 3 reaches one pixel to either side of its path. The path's sides at columns 2
  // and 8 therefore cover columns 1 to 3 and 7 to 9, and its top and bottom widen the same way to
  // rows 1 and 8.
  EXPECT_EQ(c.Row(4, kRed), ".###...###..");
  EXPECT_EQ(c.Row(8, kRed), ".#########..");
  EXPECT_EQ(c.Row(9, kRed), "............");
}

TEST(Shapes, NotCopyPenInvertsBothPenAndBrush) {
  // The preview canvas paints its background this way: a 0xF3F3F3 brush
  // and a black pen under R2_NOTCOPYPEN give near black inside a white line.
  Canvas c(6, 5, 32, 0x123456);
  Selected brush(c.dc(), CreateSolidBrush(0xF3F3F3));
  SelectObject(c.dc(), GetStockObject(BLACK_PEN));
  SetROP2(c.dc(), R2_NOTCOPYPEN);
  Rectangle(c.dc(), 0, 0, 6, 5);
  // The mix writes the inverse of the pen or brush and ignores the destination, so 0x123456 must
  // not show through. Black becomes 0xFFFFFF and each 0xF3 byte becomes 0x0C.
  EXPECT_EQ(c.At(0, 0), 0xFFFFFFu);
  EXPECT_EQ(c.At(5, 4), 0xFFFFFFu);
  EXPECT_EQ(c.At(2, 2), 0x0C0C0Cu);
}

TEST(Shapes, LinesLeaveOutTheirLastPoint) {
  Canvas c(6, 3);
  Selected pen(c.dc(), CreatePen(PS_SOLID, 1, kRed));
  MoveToEx(c.dc(), 0, 1, nullptr);
  LineTo(c.dc(), 4, 1);
  EXPECT_EQ(c.Row(1, kRed), "####..");
  POINT pos;
  GetCurrentPositionEx(c.dc(), &pos);
  // The current position moves to the end point even though that pixel is not drawn, so a
  // following LineTo would start by drawing it.
  EXPECT_EQ(pos.x, 4);
  // The first segment draws x from 0 to 4. The second draws (5,0) and (5,1), and the end of the
  // whole polyline at (5,2) stays white.
  POINT poly[3] = {{0, 0}, {5, 0}, {5, 2}};
  Polyline(c.dc(), poly, 3);
  EXPECT_EQ(c.Row(0, kRed), "######");  // the corner starts the second segment
  EXPECT_EQ(c.At(5, 1), kRed);
  EXPECT_EQ(c.At(5, 2), kWhite);
}

TEST(Shapes, DashedAndDottedPensBreakTheLine) {
  Canvas c(30, 2);
  Selected pen(c.dc(), CreatePen(PS_DASH, 1, kRed));
  SetBkMode(c.dc(), TRANSPARENT);
  MoveToEx(c.dc(), 0, 0, nullptr);
  LineTo(c.dc(), 30, 0);
  // A dash is 18 pixels on and 6 off, so 30 pixels hold one full period and the first 6 pixels of
  // the next dash. In TRANSPARENT mode the gap keeps the surface's own colour.
  EXPECT_EQ(c.Row(0, kRed), "##################......######");
  Selected dot(c.dc(), CreatePen(PS_DOT, 1, kRed));
  SetBkMode(c.dc(), OPAQUE);
  SetBkColor(c.dc(), kBlue);
  MoveToEx(c.dc(), 0, 1, nullptr);
  LineTo(c.dc(), 12, 1);
  // A dot is 3 pixels on and 3 off. In OPAQUE mode the gaps take the background colour, so 12
  // pixels give two red runs and two blue ones, and the rest of the row stays untouched.
  EXPECT_EQ(c.Row(1, kRed), "###...###" + std::string(21, '.'));
  EXPECT_EQ(c.Row(1, kBlue), "...###...###" + std::string(18, '.'));
}

TEST(Shapes, PolygonFillsPixelCentresInsideAndOutlinesItsEdges) {
  Canvas c(8, 8);
  Selected brush(c.dc(), CreateSolidBrush(kBlue));
  SelectObject(c.dc(), GetStockObject(NULL_PEN));
  // Pixel centres lie at half coordinates, so those from 1.5 to 4.5 fall inside the square: 4 by 4
  // pixels, 16 in all. An outline runs on the vertices themselves and so also reaches column 5,
  // which makes the framed row below five pixels wide.
  POINT square[4] = {{1, 1}, {5, 1}, {5, 5}, {1, 5}};
  Polygon(c.dc(), square, 4);
  EXPECT_EQ(c.Count(kBlue), 16);
  EXPECT_EQ(c.Row(1, kBlue), ".####...");
  Canvas t(8, 8);
  Selected pen(t.dc(), CreatePen(PS_SOLID, 1, kRed));
  SelectObject(t.dc(), GetStockObject(NULL_BRUSH));
  Polygon(t.dc(), square, 4);
  EXPECT_EQ(t.Row(1, kRed), ".#####..");
  EXPECT_EQ(t.Row(3, kRed), ".#...#..");
}

TEST(Shapes, EllipseStaysInItsBox) {
  Canvas c(13, 13);
  Selected pen(c.dc(), CreatePen(PS_SOLID, 1, kRed));
  Selected brush(c.dc(), CreateSolidBrush(kBlue));
  // The box covers pixels 1 to 11 both ways with its centre at 6, so the circle has to touch 1 and
  // 11 on the axes and leave column and row 12 clear.
  Ellipse(c.dc(), 1, 1, 12, 12);  // an 11x11 circle
  EXPECT_EQ(c.At(6, 1), kRed);    // top
  EXPECT_EQ(c.At(6, 11), kRed);   // bottom
  EXPECT_EQ(c.At(1, 6), kRed);
  EXPECT_EQ(c.At(11, 6), kRed);
  EXPECT_EQ(c.At(6, 6), kBlue);
  EXPECT_EQ(c.At(1, 1), kWhite);  // the box corners stay clear
  EXPECT_EQ(c.At(12, 6), kWhite);
  EXPECT_EQ(c.At(6, 12), kWhite);
}

TEST(Shapes, FillRectAndFrameRectIgnoreTheMix) {
  Canvas c(6, 6);
  // If the mix applied, R2_NOT would turn the white surface black instead of giving 4 by 3 red
  // pixels.
  SetROP2(c.dc(), R2_NOT);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT r{1, 1, 5, 4};
  EXPECT_EQ(FillRect(c.dc(), &r, red), 1);
  EXPECT_EQ(c.Count(kRed), 12);
  RECT f{0, 0, 6, 6};
  // A system colour index plus one stands in for a brush handle, so there is nothing to delete.
  // The frame is one pixel wide whatever pen is selected.
  FrameRect(c.dc(), &f, reinterpret_cast<HBRUSH>(COLOR_WINDOWTEXT + 1));
  EXPECT_EQ(c.Row(0, 0), "######");
  EXPECT_EQ(c.Row(2, 0), "#....#");
  DeleteObject(red);
}

TEST(Shapes, OriginsMoveDrawingAndSavedStatesComeBack) {
  Canvas c(10, 10);
  // Drawing with the origin moved to (-a, -b) puts logical (a, b) at the
  // surface's corner, as the canvas objects draw into a view image.
  SetViewportOrgEx(c.dc(), -3, -2, nullptr);
  // The viewport origin is added to logical coordinates: 5 - 3 = 2 and 5 - 2 = 3.
  EXPECT_EQ(SetPixel(c.dc(), 5, 5, kRed), kRed);
  EXPECT_EQ(c.At(2, 3), kRed);
  int saved = SaveDC(c.dc());
  EXPECT_EQ(saved, 1);
  SetViewportOrgEx(c.dc(), 0, 0, nullptr);
  // The window origin is subtracted, so logical (1,1) lands on the surface's corner.
  SetWindowOrgEx(c.dc(), 1, 1, nullptr);
  SetPixel(c.dc(), 1, 1, kBlue);
  EXPECT_EQ(c.At(0, 0), kBlue);
  SetROP2(c.dc(), R2_XORPEN);
  // -1 names the most recent saved state. Restoring it brings back the origins and the mix
  // together and takes it off the stack, so level 1 no longer exists for the last call.
  EXPECT_TRUE(RestoreDC(c.dc(), -1));
  EXPECT_EQ(GetROP2(c.dc()), R2_COPYPEN);
  POINT org;
  GetViewportOrgEx(c.dc(), &org);
  EXPECT_EQ(org.x, -3);
  EXPECT_FALSE(RestoreDC(c.dc(), 1));  // nothing saved any more
}

TEST(Shapes, ClipRectangleKeepsDrawingInside) {
  Canvas c(10, 10);
  EXPECT_EQ(IntersectClipRect(c.dc(), 2, 2, 5, 5), SIMPLEREGION);
  RECT all{0, 0, 10, 10};
  FillRect(c.dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // The right and bottom edges are exclusive, which leaves 3 by 3 pixels of the full fill.
  EXPECT_EQ(c.Count(0), 9);
  RECT box;
  EXPECT_EQ(GetClipBox(c.dc(), &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 2);
  EXPECT_EQ(box.right, 5);
  // Clipping limits reading as well as drawing. Once the clip region is removed, the same pixel
  // can be read again.
  EXPECT_EQ(GetPixel(c.dc(), 0, 0), CLR_INVALID);
  SelectClipRgn(c.dc(), nullptr);
  EXPECT_EQ(GetPixel(c.dc(), 0, 0), kWhite);
}

TEST(Shapes, PaletteSurfacesTakeTheNearestColour) {
  Canvas c(4, 4, 8, 0x000000);  // a grey ramp
  Selected brush(c.dc(), CreateSolidBrush(0x00FF00));
  SelectObject(c.dc(), GetStockObject(NULL_PEN));
  // Without a pen this fills 2 by 2 pixels, which still includes the one read back.
  Rectangle(c.dc(), 0, 0, 3, 3);
  COLORREF grey = c.At(0, 0);
  EXPECT_EQ(GetRValue(grey), GetGValue(grey));
  // For a grey g the squared distance to (0, 255, 0) is 2g² + (255 - g)², which is smallest where
  // 6g = 510, so g = 85.
  EXPECT_EQ(GetGValue(grey), 85);  // the grey nearest to pure green
}

}  // namespace
