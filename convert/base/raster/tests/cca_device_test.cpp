/*
 * Draws through a device into small bitmaps and reads single pixels, painted counts and clip boxes
 * back to check the result. The Canvas helper supplies a white bitmap, so red paint shows up as a
 * loss in the other channels, and ClipBox reads the current clip. The tests cover clip state,
 * filling and stroking, dashes, clipping by paths and masks, bitmap and mask transfer, extreme
 * input and the blending arithmetic of the pixel formats. Expected values follow from pixel
 * geometry, where pixel n covers n to n + 1.
 */
#include "base/raster/cca_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "base/cca_clip_rgn.h"
#include "base/cca_dib.h"
#include "base/cca_matrix.h"
#include "base/cca_path.h"
#include "base/raster/cca_graph_state.h"
#include "dib_test_util.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kRed = 0xFFFF0000;

// A device over a white 32-bit bitmap.
struct Canvas {
  // EXPECT is used because the fatal ASSERT macros return from the function and cannot be used in
  // a constructor.
  explicit Canvas(int width = 32, int height = 32, int format = CA_DIB_RGB32) {
    EXPECT_EQ(1, device.Create(width, height, format));
    device.GetBitmap()->Clear(kWhite);
  }
  uint32_t At(int x, int y) const { return device.GetBitmap()->GetPixel(x, y); }
  // Red channel distance from white: 0 untouched, 255 fully painted.
  int Ink(int x, int y) const { return 255 - int((At(x, y) >> 8) & 0xFF); }
  // Counts every pixel that differs from white, however faintly, so partly covered edge pixels
  // count as much as solid ones.
  int CountPainted() const {
    int n = 0;
    for (int y = 0; y < device.GetHeight(); ++y)
      for (int x = 0; x < device.GetWidth(); ++x) n += At(x, y) != kWhite;
    return n;
  }
  CCA_Device device;
};

CCA_Rect ClipBox(const CCA_Device& device) {
  CCA_Rect box;
  device.GetClipBox(&box);
  return box;
}

TEST(CCA_Device, CreateAttachAndState) {
  Canvas canvas(20, 10);
  CCA_Device& d = canvas.device;
  EXPECT_EQ(20, d.GetWidth());
  EXPECT_EQ(10, d.GetHeight());
  EXPECT_EQ(32, d.GetBpp());
  EXPECT_EQ(0, d.Create(5, 5, CA_DIB_RGB32)) << "a device gets its bitmap once";

  // The steps run in order on one device and each starts from the clip the previous one left. The
  // second shows that a larger rectangle cannot widen the clip again, and the fourth that a
  // restore without a matching save changes nothing.
  const struct {
    const char* name;
    std::function<void(CCA_Device&)> act;
    CCA_Rect expect;
  } steps[] = {
      {"save, clip", [](CCA_Device& dev) { dev.SaveState(), dev.IntersectClipRect(CCA_RectF(2, 2, 5, 5)); },
       CCA_Rect(2, 2, 5, 5)},
      {"rounded outwards", [](CCA_Device& dev) { dev.IntersectClipRect(CCA_RectF(0.2f, 0.2f, 9.5f, 9.5f)); },
       CCA_Rect(2, 2, 5, 5)},
      {"restore", [](CCA_Device& dev) { dev.RestoreState(); }, CCA_Rect(0, 0, 20, 10)},
      {"restore on an empty stack", [](CCA_Device& dev) { dev.RestoreState(); }, CCA_Rect(0, 0, 20, 10)},
      {"integer box of a fractional rectangle",
       [](CCA_Device& dev) { dev.IntersectClipRect(CCA_RectF(0.2f, 0.2f, 9.5f, 9.5f)); }, CCA_Rect(0, 0, 10, 10)},
  };
  for (const auto& s : steps) {
    s.act(d);
    EXPECT_EQ(s.expect, ClipBox(d)) << s.name;
  }

  auto borrowed = dib_test::Filled(4, 4, CA_DIB_ARGB, 0);
  {
    // The inner scope ends the device's life before the bitmap's buffer is checked below.
    CCA_Device attached;
    EXPECT_EQ(0, attached.Attach(nullptr));
    EXPECT_EQ(1, attached.Attach(borrowed.get()));
    EXPECT_EQ(CCA_Rect(0, 0, 4, 4), ClipBox(attached));
    CCA_Dib compatible;
    EXPECT_EQ(1, attached.CreateCompatibleBitmap(&compatible, 3, 2));
    EXPECT_EQ(CA_DIB_ARGB, compatible.GetFormat());
  }
  EXPECT_NE(nullptr, borrowed->GetBuffer()) << "an attached bitmap outlives the device";
}

TEST(CCA_Device, SquareFillSnapsUnlessAsked) {
  CCA_Path square;
  square.AppendRect(CCA_RectF(0.5f, 0.5f, 10.5f, 10.5f));
  // Snapping widens 0.5 to 10.5 into the whole pixels 0 to 10. Without it the same 11 pixels are
  // touched, but the outer ones are covered only by half, and a corner by 0.5 x 0.5, a quarter of
  // 255 or about 64.
  for (int noSnap : {0, 1}) {
    Canvas canvas;
    EXPECT_EQ(1, canvas.device.DrawPath(&square, nullptr, nullptr, kRed, 0, 0, 0, noSnap));
    EXPECT_EQ(121, canvas.CountPainted()) << "an 11 x 11 block either way";
    EXPECT_EQ(255, canvas.Ink(5, 5));
    if (noSnap) {
      EXPECT_NEAR(128, canvas.Ink(0, 5), 2) << "edge half covered";
      EXPECT_NEAR(64, canvas.Ink(0, 0), 2) << "corner quarter covered";
    } else {
      EXPECT_EQ(255, canvas.Ink(0, 5));
      EXPECT_EQ(255, canvas.Ink(10, 10));
    }
    EXPECT_EQ(kWhite, canvas.At(11, 5));
  }
}

TEST(CCA_Device, FillAndStrokeChoices) {
  CCA_Path square;
  square.AppendRect(CCA_RectF(4, 4, 20, 20));
  CCA_GraphState state;
  state.m_LineWidth = 2;
  const struct {
    const char* name;
    uint32_t fill, stroke;
    bool withState;
    bool inside, edge;
  } cases[] = {
      {"fill alpha 0 strokes only", 0x00FF0000, kRed, true, false, true},
      {"no graph state fills only", kRed, kRed, false, true, false},
      {"both", kRed, kRed, true, true, true},
      {"nothing visible", 0x00FF0000, 0x00FF0000, true, false, false},
  };
  for (const auto& c : cases) {
    Canvas canvas;
    EXPECT_EQ(1, canvas.device.DrawPath(&square, nullptr, c.withState ? &state : nullptr, c.fill, c.stroke, 0, 0, 0));
    // Pixel (12, 12) is reached only by the fill. A stroke of width 2 centred on the edge x = 4
    // covers 3 to 5, so pixel (3, 12) can be painted only by the stroke.
    EXPECT_EQ(c.inside, canvas.Ink(12, 12) == 255) << c.name;
    EXPECT_EQ(c.edge, canvas.Ink(3, 12) == 255) << c.name << ": the outer half of the stroke";
  }
  Canvas canvas;
  EXPECT_EQ(0, canvas.device.DrawPath(nullptr, nullptr, nullptr, kRed, 0, 0, 0, 0));
}

TEST(CCA_Device, ThinStrokesAreOnePixel) {
  // The coordinates are divided by the scale, so both rounds draw the same device line. The width
  // comes to 0.01 or 0.1 pixels, and either must be raised to a full pixel, which around y = 5.5
  // fills exactly row 5.
  for (float scale : {1.0f, 10.0f}) {
    Canvas canvas;
    CCA_Path line;
    line.MoveTo(2 / scale, 5.5f / scale);
    line.LineTo(20 / scale, 5.5f / scale);
    CCA_GraphState state;
    state.m_LineWidth = 0.01f;
    CCA_Matrix matrix(scale, 0, 0, scale, 0, 0);
    canvas.device.DrawPath(&line, &matrix, &state, 0, kRed, 0, 0, 0);
    EXPECT_EQ(255, canvas.Ink(10, 5)) << scale;
    EXPECT_EQ(0, canvas.Ink(10, 4)) << scale;
    EXPECT_EQ(0, canvas.Ink(10, 6)) << scale;
  }
  Canvas canvas;
  canvas.device.DrawLine(0, 3.5f, 31, 3.5f, kRed);
  EXPECT_EQ(255, canvas.Ink(15, 3));
  EXPECT_EQ(0, canvas.Ink(15, 2));
}

TEST(CCA_Device, DashPattern) {
  Canvas canvas;
  CCA_Path line;
  line.MoveTo(0, 0.5f);
  line.LineTo(18, 0.5f);
  CCA_GraphState state;
  state.m_LineWidth = 1;
  // With an odd number of lengths the last dash gets a gap of its own length, giving a period of 2
  // + 1 + 3 + 3 = 9. The list is not repeated with dashes and gaps swapped. The 18-pixel line
  // holds two periods.
  for (float v : {2.0f, 1.0f, 3.0f}) state.m_DashArray.Add(v);
  canvas.device.DrawPath(&line, nullptr, &state, 0, kRed, 0, 0, 0);
  // 2 on, 1 off, 3 on, 3 off, repeated.
  const std::string expect = "##.###...##.###...";
  std::string got;
  for (int x = 0; x < 18; ++x) got += canvas.Ink(x, 0) > 128 ? '#' : '.';
  EXPECT_EQ(expect, got);

  // Lengths adding up to zero stroke solid; negative ones count as zero.
  Canvas solid;
  state.m_DashArray.RemoveAll();
  state.m_DashArray.Add(0);
  state.m_DashArray.Add(-4);
  solid.device.DrawPath(&line, nullptr, &state, 0, kRed, 0, 0, 0);
  for (int x = 0; x < 18; ++x) EXPECT_EQ(255, solid.Ink(x, 0)) << x;
}

TEST(CCA_Device, ClipByPaths) {
  CCA_Path outside;
  outside.MoveTo(100, 100);
  outside.LineTo(120, 100);
  outside.LineTo(110, 120);
  Canvas canvas;
  // The triangle lies wholly outside the 32 x 32 bitmap. That is a successful clip with an empty
  // result, not a failure, and the path, rectangle and pixel calls below must all respect it.
  EXPECT_EQ(1, canvas.device.ClipPath(&outside, nullptr, 0));
  EXPECT_TRUE(ClipBox(canvas.device).IsEmpty());
  CCA_Path everything;
  everything.AppendRect(CCA_RectF(0, 0, 32, 32));
  canvas.device.DrawPath(&everything, nullptr, nullptr, kRed, 0, 0, 0, 0);
  canvas.device.FillRect(CCA_Rect(0, 0, 32, 32), kRed);
  canvas.device.SetPixel(1, 1, kRed);
  EXPECT_EQ(0, canvas.CountPainted()) << "an empty clip lets nothing through";

  Canvas triangle;
  CCA_Path tri;
  tri.MoveTo(0, 0);
  tri.LineTo(16, 0);
  tri.LineTo(0, 16);
  EXPECT_EQ(1, triangle.device.ClipPath(&tri, nullptr, 0));
  EXPECT_EQ(CCA_Rect(0, 0, 17, 17), ClipBox(triangle.device)) << "bounds reach one past the last cell";
  triangle.device.FillRect(CCA_Rect(0, 0, 32, 32), kRed);
  EXPECT_EQ(255, triangle.Ink(2, 2));
  // The slanted edge follows x + y = 16, so (14, 14) is inside the clip box but has no coverage in
  // its mask.
  EXPECT_EQ(0, triangle.Ink(14, 14));

  Canvas rect;
  CCA_Path box;
  box.AppendRect(CCA_RectF(1, 1, 3, 3));
  CCA_Matrix scale(2, 0, 0, 2, 0.5f, 0);
  // The matrix maps x from 1..3 to 2.5..6.5 and y to 2..6. Rounding outwards gives 2 to 7 across
  // and leaves the whole-numbered y range as it is.
  rect.device.ClipPath(&box, &scale, 0);
  EXPECT_EQ(CCA_Rect(2, 2, 7, 6), ClipBox(rect.device)) << "a rectangle path clips by its outer integer box";
  EXPECT_EQ(CCA_ClipRgn::kRect, rect.device.GetClipRgn()->GetKind());

  Canvas stroked;
  CCA_GraphState state;
  state.m_LineWidth = 2;
  CCA_Path line;
  line.MoveTo(0, 10);
  line.LineTo(32, 10);
  stroked.device.ClipPathStroke(&line, nullptr, &state);
  // The stroke covers y from 9 to 11, but the box reaches 12 because of the bounds' extra row.
  // That row has no coverage, so the fill paints 2 rows of 32 pixels.
  EXPECT_EQ(CCA_Rect(0, 9, 32, 12), ClipBox(stroked.device));
  stroked.device.FillRect(CCA_Rect(0, 0, 32, 32), kRed);
  EXPECT_EQ(64, stroked.CountPainted()) << "rows 9 and 10";
}

TEST(CCA_Device, PixelsAndRectanglesThroughMaskClips) {
  Canvas canvas;
  // Only two mask pixels are set. The checks at (11, 5) rely on the rest of the new mask being 0.
  auto mask = dib_test::Make(4, 4, CA_DIB_MASK8);
  mask->GetScanline(1)[2] = 128;  // at (12, 6) once placed at (10, 5)
  mask->GetScanline(0)[0] = 255;
  CCA_ClipRgn region(CCA_Rect(0, 0, 32, 32));
  region.IntersectMask(10, 5, mask.get());
  EXPECT_EQ(1, canvas.device.IntersectClipRgn(&region));
  // The refused null region leaves the clip from the call above in place, and the fill at the end
  // of the test depends on it.
  EXPECT_EQ(0, canvas.device.IntersectClipRgn(nullptr));

  auto argb = dib_test::Filled(32, 32, CA_DIB_ARGB, 0);
  CCA_Device over;
  over.Attach(argb.get());
  over.IntersectClipRgn(&region);
  const struct {
    int x, y;
    uint32_t expect;
  } pixels[] = {
      {12, 6, 0x80FF0000},  // mask 128: alpha halved, pixel replaced
      {10, 5, 0xFFFF0000},
      {11, 5, 0x00FF0000},  // mask 0
      {2, 2, 0},            // outside the box: untouched
  };
  // SetPixel stores the colour with its alpha scaled by the mask instead of blending: 255 x 128 /
  // 255 gives 0x80. With mask 0 the pixel inside the box is still written, with alpha 0, while one
  // outside the box keeps its old value.
  for (const auto& p : pixels) {
    over.SetPixel(p.x, p.y, kRed);
    EXPECT_EQ(p.expect, argb->GetPixel(p.x, p.y)) << p.x << "," << p.y;
  }

  Canvas rect;
  rect.device.IntersectClipRect(CCA_RectF(4, 4, 8, 8));
  // The fill and the clip overlap in (6, 4, 8, 6), which is 2 x 2 pixels.
  rect.device.FillRect(CCA_Rect(6, 0, 20, 6), kRed);
  EXPECT_EQ(4, rect.CountPainted()) << "only the part inside the clip box";
  EXPECT_EQ(255, rect.Ink(7, 5));
  // On a bitmap without alpha the mask blends the red into the white, so the pixel under mask 128
  // ends up about half painted.
  canvas.device.FillRect(CCA_Rect(0, 0, 32, 32), kRed);
  EXPECT_EQ(255, canvas.Ink(10, 5));
  EXPECT_NEAR(128, canvas.Ink(12, 6), 1);
  EXPECT_EQ(0, canvas.Ink(11, 5));
}

TEST(CCA_Device, Bitmaps) {
  // A 4 x 3 source with a red first column.
  auto source = dib_test::Filled(4, 3, CA_DIB_RGB32, 0xFF0000FF);
  for (int y = 0; y < 3; ++y) source->SetPixel(0, y, kRed);

  Canvas mirror(120, 10);
  // The matrix sends x to 100 - 2x, so the four columns fill 92 to 99 in reverse and the three
  // rows fill 0 to 5. Pixel 98 has its centre at 98.5, which maps back to source x = 0.75, a
  // quarter of the way from the red column's centre at 0.5 to the blue one's at 1.5.
  CCA_Matrix flip(-2, 0, 0, 2, 100, 0);
  EXPECT_EQ(1, mirror.device.TransformDIBits(source.get(), &flip, 0));
  EXPECT_EQ(kRed, mirror.At(99, 0)) << "the first column lands on the right";
  // Sampled at pixel centres, the column's inner half blends into the
  // blue neighbour: three quarters red, one blue.
  EXPECT_EQ(0xFFBF0040u, mirror.At(98, 5));
  EXPECT_EQ(0xFF0000FFu, mirror.At(92, 0));
  EXPECT_EQ(kWhite, mirror.At(91, 0));
  EXPECT_EQ(kWhite, mirror.At(100, 0));
  EXPECT_EQ(kWhite, mirror.At(95, 6));

  Canvas placed;
  // The offsets round to 3 and -1, so the source's first row falls above the bitmap and its other
  // two land on rows 0 and 1, leaving row 2 white.
  CCA_Matrix shift(1, 0, 0, 1, 2.5f, -0.5f);
  placed.device.TransformDIBits(source.get(), &shift, 0);
  EXPECT_EQ(kRed, placed.At(3, 0)) << "translation rounded half away from zero";
  EXPECT_EQ(kWhite, placed.At(3, 2));

  Canvas copied;
  copied.device.SetDIBits(source.get(), 5, 5, 0);
  auto back = dib_test::Make(2, 2, CA_DIB_RGB32);
  // Reading starts one column left of the placed bitmap, so the first column read is background
  // and the second is the source's red column.
  copied.device.GetDIBits(back.get(), 4, 5);
  EXPECT_EQ(kWhite, back->GetPixel(0, 0));
  EXPECT_EQ(kRed, back->GetPixel(1, 0));

  Canvas blended;
  auto half = dib_test::Filled(2, 2, CA_DIB_ARGB, 0xFF00FF00);
  // At x = -1 only the source's second column is visible, so column 0 changes and column 1 stays
  // white. White AND opaque green gives green.
  EXPECT_EQ(1, blended.device.SetDIBits(half.get(), -1, 0, 27));  // AND over white
  EXPECT_EQ(0xFF00FF00u, blended.At(0, 0));
  EXPECT_EQ(kWhite, blended.At(1, 0));
  // The same blend code with a source in the CA_DIB_RGB format is refused with 0.
  EXPECT_EQ(0, blended.device.SetDIBits(dib_test::Make(2, 2, CA_DIB_RGB).get(), 0, 0, 27));

  Canvas stretched;
  // The 4 x 3 source doubles in both directions, so the outermost destination columns still show
  // pure red and pure blue.
  EXPECT_EQ(1, stretched.device.StretchDIBits(source.get(), CCA_Rect(0, 0, 8, 6), 0));
  EXPECT_EQ(kRed, stretched.At(0, 5));
  EXPECT_EQ(0xFF0000FFu, stretched.At(7, 5));
  EXPECT_EQ(1, stretched.device.StretchDIBits(source.get(), CCA_Rect(10, 10, 10, 20), 0)) << "empty";
}

TEST(CCA_Device, Masks) {
  auto mask = dib_test::Make(4, 2, CA_DIB_MASK8);
  // Only the first of the two rows is set, so each check below can tell a painted row from an
  // empty one.
  for (int x = 0; x < 4; ++x) mask->GetScanline(0)[x] = 255;
  Canvas same;
  EXPECT_EQ(1, same.device.StretchBitMask(mask.get(), kRed, CCA_Rect(2, 2, 6, 4)));
  EXPECT_EQ(255, same.Ink(2, 2));
  EXPECT_EQ(0, same.Ink(2, 3));
  Canvas taller;
  // Two mask rows spread over eight, which puts the edge between set and empty near row 6. Rows 2
  // and 9 are far enough from it to be unaffected by smoothing.
  EXPECT_EQ(1, taller.device.StretchBitMask(mask.get(), kRed, CCA_Rect(2, 2, 6, 10)));
  EXPECT_EQ(255, taller.Ink(3, 2)) << "the mask's first row scaled to the upper half";
  EXPECT_EQ(0, taller.Ink(3, 9));
  EXPECT_EQ(kWhite, taller.At(6, 2));

  Canvas placed;
  placed.device.SetBitMask(mask.get(), kRed, 10, 10);
  EXPECT_EQ(4, placed.CountPainted());
  Canvas turned;
  // This quarter turn sends (x, y) to (10 - y, x), so the set row between y = 0 and 1 becomes the
  // column between x = 9 and 10, over rows 0 to 3.
  CCA_Matrix quarter(0, 1, -1, 0, 10, 0);
  EXPECT_EQ(1, turned.device.TransformBitMask(mask.get(), kRed, &quarter));
  EXPECT_GT(turned.Ink(9, 1), 128) << "the row became a column";
  EXPECT_EQ(0, turned.Ink(5, 1));
}

}  // namespace

namespace {

// Degenerate input draws what it can and returns: nothing here may hang
// or reach the rasteriser's integer grid as a non-number.
TEST(CCA_Device, DegenerateInputStaysBounded) {
  CCA_GraphState round;
  round.m_LineWidth = 1e30f;
  round.m_LineJoin = 1;
  round.m_LineCap = 1;
  CCA_GraphState fineDashes;
  fineDashes.m_LineWidth = 1;
  fineDashes.m_DashArray.Add(1e-6f);
  // Walking this offset off one dash at a time would take about 1e36 steps, so the call returns
  // only if the offset is handled without such a loop.
  fineDashes.m_DashOffset = 1e30f;
  const CCA_Matrix nan(NAN, 0, INFINITY, 1, 0, 0);
  // Scaling the curve's 3e38 coordinates by 1e30 goes beyond the float range, so values that are
  // finite in the path may no longer be finite once mapped.
  const CCA_Matrix huge(1e30f, 0, 0, 1e30f, 0, 0);
  const struct {
    const char* name;
    std::function<void(CCA_Path&)> build;
    const CCA_Matrix* matrix;
    const CCA_GraphState* state;
    bool region;  // also through the region unions (their masks grow with the outline)
  } cases[] = {
      {"non-finite matrix",
       [](CCA_Path& p) {
         p.MoveTo(1, 1);
         p.CubicTo(5, 1, 5, 9, 9, 9);
       },
       &nan, &round, false},
      {"enormous curve",
       [](CCA_Path& p) {
         p.MoveTo(0, 0);
         p.CubicTo(3e38f, -3e38f, -3e38f, 3e38f, 10, 10);
         p.QuadTo(1e20f, 1e20f, 5, 5);
       },
       &huge, &round, false},
      {"dashes finer than any pixel",
       [](CCA_Path& p) {
         p.MoveTo(0, 0);
         p.LineTo(30, 30);
       },
       nullptr, &fineDashes, true},
      {"non-finite points",
       [](CCA_Path& p) {
         p.MoveTo(NAN, 1);
         p.LineTo(INFINITY, 2);
         p.ArcTo(NAN, 1, 0, 1, 1, 4, 4);
         p.LineTo(10, 10);
       },
       nullptr, &round, true},
  };
  for (const auto& c : cases) {
    Canvas canvas;
    CCA_Path path;
    c.build(path);
    // Success is the whole expectation here. What gets painted is left open, since the outlines
    // have no meaningful exact result.
    EXPECT_EQ(1, canvas.device.DrawPath(&path, c.matrix, c.state, kRed, kRed, 0, 0, 0)) << c.name;
    EXPECT_EQ(1, canvas.device.ClipPath(&path, c.matrix, 0)) << c.name;
    if (!c.region) continue;
    CCA_ClipRgn region{CCA_Rect()};
    EXPECT_TRUE(region.UnionPath(&path, c.matrix, nullptr, false)) << c.name;
    EXPECT_TRUE(region.UnionPathStroke(&path, c.matrix, c.state, nullptr)) << c.name;
  }
  // Solid where the pattern is too fine to dash.
  Canvas solid;
  CCA_Path line;
  line.MoveTo(0, 5.5f);
  line.LineTo(30, 5.5f);
  // With the offset back at 0 only the tiny dash length remains, and the line must come out solid
  // rather than empty or faint.
  fineDashes.m_DashOffset = 0;
  solid.device.DrawPath(&line, nullptr, &fineDashes, 0, kRed, 0, 0, 0);
  EXPECT_EQ(255, solid.Ink(10, 5));
}

}  // namespace

namespace {

// A half-transparent red square over the whole pixel (1, 1), per format:
// s = 128; 24/32-bit channels (colour x s + old x (255 - s)) / 255; the
// straight-alpha format first grows the alpha, then blends by s x 255 / it.
TEST(CCA_Device, SpanCompositingPerFormat) {
  const struct {
    int format;
    uint32_t background, expect;
  } cases[] = {
      {CA_DIB_RGB, kWhite, 0xFFFF7F7F},
      {CA_DIB_RGB32, kWhite, 0xFFFF7F7F},
      {CA_DIB_ARGB, kWhite, 0xFFFF7F7F},
      {CA_DIB_ARGB, 0x00000000, 0x80FF0000},
      {CA_DIB_ARGB, 0x800000FF, 0xC0AA0055},  // alpha 128 + 128 - 64; g = 170
  };
  CCA_Path pixel;
  pixel.AppendRect(CCA_RectF(1, 1, 2, 2));
  // Over white, green and blue become 255 x 127 / 255 = 127, or 0x7F. Over half-transparent blue
  // the alpha grows to 192 and the weight is 128 x 255 / 192 = 170, so red becomes 170 (0xAA) and
  // blue 255 - 170 = 85 (0x55). Over a fully transparent pixel the weight is 255, so the old
  // colour drops out.
  for (const auto& c : cases) {
    CCA_Device device;
    ASSERT_EQ(1, device.Create(4, 4, c.format));
    device.GetBitmap()->Clear(c.background);
    device.DrawPath(&pixel, nullptr, nullptr, 0x80FF0000, 0, 0, 0, 1);
    EXPECT_EQ(c.expect, device.GetBitmap()->GetPixel(1, 1)) << c.format << " over " << std::hex << c.background;
    // The neighbouring pixel must keep its background. Formats without alpha read back as opaque,
    // so their expected value gets alpha 255.
    EXPECT_EQ(c.background | (c.format == CA_DIB_ARGB ? 0 : 0xFF000000), device.GetBitmap()->GetPixel(2, 1));
  }
}

}  // namespace
