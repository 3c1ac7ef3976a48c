// Shadings, pattern colours, forms and Type 3 text through the package, as a
// viewer loads a converted page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ofd/cofd_color.h"
#include "ofd/cofd_resource.h"
#include "ofd/cofd_shading.h"
#include "ofd/cofd_text_object.h"
#include "pdf_converted_page.h"

namespace {

using namespace pdf_test;

// With /N 1 the function is linear, so its two end colours describe it completely: red at 0, blue
// at 1. Tests that use it expect exactly two stops.
const char kRedToBlue[] = "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>";
// Bounds 0.3 and 0.6 cut the domain into three parts, and each /Encode pair maps its part back
// onto 0 to 1. Each part ends in the colour the next one starts with, so four stops are enough:
// red at 0, green at 0.3, blue at 0.6, white at 1.
const char kStitching[] =
    "<< /FunctionType 3 /Domain [0 1] /Bounds [0.3 0.6] /Encode [0 1 0 1 0 1] /Functions ["
    "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 1 0] /N 1 >>"
    "<< /FunctionType 2 /Domain [0 1] /C0 [0 1 0] /C1 [0 0 1] /N 1 >>"
    "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 1] /C1 [1 1 1] /N 1 >> ] >>";

// Wraps one shading as /Sh in a resource dictionary, to be painted by "/Sh sh". The first argument
// goes in verbatim, so a test can add entries such as /Extend or leave /Coords out altogether. The
// function must return three channels in total, because the colour space is fixed to DeviceRGB.
std::string Shading(const std::string& type_and_coords, const std::string& function) {
  return "<< /Shading << /Sh << " + type_and_coords + " /ColorSpace /DeviceRGB /Function " + function +
         " >> >> >>";
}

// Folds a missing object, a missing fill colour and a fill without a shading into one null result.
// Callers therefore need a single ASSERT_TRUE before they dereference it.
COFD_Shading* FillShading(COFD_PageObject* object) {
  if (!object || !object->GetFillColor()) return nullptr;
  return object->GetFillColor()->GetShading();
}

// The shading must not be null; callers assert that first. Positions come back in segment order,
// as fractions of the axis from 0 to 1 in the tests here.
std::vector<float> Positions(const COFD_Shading* shading) {
  std::vector<float> out;
  for (int i = 0; i < shading->GetSegmentCount(); ++i) out.push_back(shading->GetSegment(i).position);
  return out;
}

// The size is asserted first because the loop indexes both vectors by the length of want. A failed
// ASSERT returns from this helper only, so the calling test carries on with its next line after a
// mismatch.
void ExpectPositions(const COFD_Shading* shading, const std::vector<float>& want) {
  const std::vector<float> got = Positions(shading);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << i;
}

// Every path under object (composites through their unit, blocks through
// their children).
void CollectPaths(COFD_PageObject* object, std::vector<COFD_PathObject*>* out) {
  // A null object adds nothing, so the content of a unit or a pattern cell can be passed in
  // unchecked, and a missing one shows up as a wrong path count. The walk is depth first in child
  // order and appends to out without clearing it, so callers start with an empty vector. Objects
  // that are neither path, composite nor block are skipped.
  if (!object) return;
  if (object->GetType() == OFD_OBJ_PATH) out->push_back(static_cast<COFD_PathObject*>(object));
  if (object->GetType() == OFD_OBJ_COMPOSITE) {
    // A composite only points at its unit, which may be null; its paths are reached through the
    // unit's content, itself usually a block that is handled below on the next call.
    COFD_CompositeGraphicUnit* unit = static_cast<COFD_CompositeObject*>(object)->m_unit;
    if (unit) CollectPaths(unit->GetContent(), out);
  }
  if (object->GetType() == OFD_OBJ_BLOCK) {
    auto* block = static_cast<COFD_PageBlock*>(object);
    for (int i = 0; i < block->GetObjectCount(); ++i) CollectPaths(block->GetObjectAt(i), out);
  }
}

// The sh operator has no outline of its own: it paints the current clip. "re W n" sets that clip
// without drawing, so the result has to be a filled, unstroked path over the clip's 100 x 100 box.
TEST_F(PageContent, AxialShadingWithOneExponentialGivesTwoSegments) {
  COFD_PageObject* object =
      Only("0 0 100 100 re W n /Sh sh", Shading("/ShadingType 2 /Coords [0 0 100 0] /Extend [true true]", kRedToBlue));
  ASSERT_TRUE(object);
  ASSERT_EQ(object->GetType(), OFD_OBJ_PATH);
  auto* path = static_cast<COFD_PathObject*>(object);
  EXPECT_TRUE(path->m_Fill);
  EXPECT_FALSE(path->m_Stroke);
  COFD_Shading* shading = FillShading(object);
  ASSERT_TRUE(shading);
  EXPECT_EQ(shading->GetKind(), COFD_Shading::kAxial);
  // Both flags of /Extend are true here, which is expected to read back as 3.
  EXPECT_EQ(shading->m_Extend, 3);
  ExpectPositions(shading, {0, 1});
  // Colours are ARGB with alpha on top, so opaque red is 0xFFFF0000 and opaque blue 0xFF0000FF.
  EXPECT_EQ(shading->GetSegment(0).color->GetARGB(), 0xFFFF0000u);
  EXPECT_EQ(shading->GetSegment(1).color->GetARGB(), 0xFF0000FFu);
  // The clip's box, in millimetres on the page; the axis runs left to right
  // along its top... no: along y = 0, the box's bottom edge.
  EXPECT_NEAR(object->m_Boundary.left, 0, 0.01);
  EXPECT_NEAR(object->m_Boundary.Width(), 100 * kMm, 0.01);
  // Only the length of the axis is compared: 100 points of /Coords, turned into millimetres by
  // kMm.
  EXPECT_NEAR(shading->m_EndPoint.x - shading->m_StartPoint.x, 100 * kMm, 0.01);
}

// Each inner bound must become exactly one stop, shared by the functions on both sides of it.
// Three functions therefore give 3 + 1 = 4 stops, not six.
TEST_F(PageContent, StitchingOfThreeGivesFourSegmentsAtItsBounds) {
  COFD_PageObject* object = Only("0 0 100 100 re W n /Sh sh",
                                 Shading("/ShadingType 2 /Coords [0 0 100 0]", kStitching));
  COFD_Shading* shading = FillShading(object);
  ASSERT_TRUE(shading);
  ExpectPositions(shading, {0, 0.3f, 0.6f, 1});
  // Stop 1 sits at 0.3, where the first function ends and the second begins, both in green. Stop 3
  // is the end of the last function, white.
  EXPECT_EQ(shading->GetSegment(1).color->GetARGB(), 0xFF00FF00u);
  EXPECT_EQ(shading->GetSegment(3).color->GetARGB(), 0xFFFFFFFFu);
}

// Covers two function layouts in a table: one function per colour channel, and a function whose
// domain is wider than the shading's.
TEST_F(PageContent, SegmentsFollowTheFunctionsAndTheirDomain) {
  // One row of the table: what is printed when a check fails, function is pasted into the shading,
  // positions are the expected stops and last is the ARGB colour of the final stop.
  struct Case {
    const char* what;
    std::string function;
    std::vector<float> positions;
    uint32_t last;
  };
  // In the first row the functions drive red, green and blue separately: red rises from 0 to 1,
  // green stays 0 and blue falls from 1 to 0, so the end is (1, 0, 0). In the second the shading's
  // own domain ends at 1, where the linear function gives 0 + 1 * (1 - 0) = 1 for green, hence
  // 0xFF00FF00.
  const Case cases[] = {
      {"an array of three takes its type from the first, one stop per function and one more",
       "[<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [0] "
       "/N 1 >> << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>]",
       {0, 1.0f / 3, 2.0f / 3, 1},
       0xFFFF0000u},
      {"a domain other than 0 to 1 still spans the axis",
       "<< /FunctionType 2 /Domain [0 2] /C0 [0 0 0] /C1 [0 1 0] /N 1 >>", {0, 1}, 0xFF00FF00u},
  };
  for (const Case& c : cases) {
    COFD_PageObject* object =
        Only("0 0 100 100 re W n /Sh sh", Shading("/ShadingType 2 /Coords [0 0 100 0] /Domain [0 1]", c.function));
    COFD_Shading* shading = FillShading(object);
    ASSERT_TRUE(shading) << c.what;
    ExpectPositions(shading, c.positions);
    EXPECT_EQ(shading->GetSegment(shading->GetSegmentCount() - 1).color->GetARGB(), c.last) << c.what;
  }
}

// The upper-case CS and SCN set the stroking colour only, and S strokes without filling. The
// shading must follow that split and land on the stroke colour.
TEST_F(PageContent, StrokeWithAShadingPatternGetsTheShadingOnItsStroke) {
  COFD_PageObject* object = Only(
      "/Pattern CS /P SCN 4 w 10 10 m 90 10 l S",
      "<< /Pattern << /P << /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [10 0 90 0] "
      "/Function " + std::string(kRedToBlue) + " >> >> >> >>");
  ASSERT_TRUE(object);
  ASSERT_TRUE(object->GetStrokeColor());
  EXPECT_TRUE(object->GetStrokeColor()->GetShading());
  // Either outcome is accepted for the fill: no fill colour at all, or one that carries no
  // shading.
  EXPECT_FALSE(object->GetFillColor() && object->GetFillColor()->GetShading());
}

// Radial /Coords hold centre and radius of the first circle, then of the second: (50, 50) with
// radius 0 and (50, 50) with radius 40. Radii must be scaled to millimetres just as the centres
// are.
TEST_F(PageContent, RadialShadingKeepsCentresAndRadii) {
  COFD_PageObject* object = Only("0 0 100 100 re W n /Sh sh",
                                 Shading("/ShadingType 3 /Coords [50 50 0 50 50 40]", kRedToBlue));
  COFD_Shading* shading = FillShading(object);
  ASSERT_TRUE(shading);
  // The kind is asserted, not just expected, because the static_cast below is valid only for a
  // radial shading.
  ASSERT_EQ(shading->GetKind(), COFD_Shading::kRadial);
  auto* radial = static_cast<COFD_RadialShading*>(shading);
  EXPECT_NEAR(radial->m_StartRadius, 0, 1e-4);
  EXPECT_NEAR(radial->m_EndRadius, 40 * kMm, 0.01);
  // Points are relative to the object's box. The centre is the middle of the 100-point box, so y
  // is 50 counted from its top as well as from its bottom.
  EXPECT_NEAR(radial->m_StartPoint.x, 50 * kMm, 0.01);
  EXPECT_NEAR(radial->m_StartPoint.y, 50 * kMm, 0.01);
}

// One dictionary is axial but lacks /Coords, the other has a type that is not converted. The small
// rectangle after the sh shows that dropping the shading does not stop the rest of the content:
// exactly that one object remains, with no shading on it.
TEST_F(PageContent, ShadingsWithoutCoordsOrOfOtherTypesDisappear) {
  for (const std::string& dict : {std::string("/ShadingType 2"), std::string("/ShadingType 1")}) {
    COFD_Layer* layer = Convert("0 0 100 100 re W n /Sh sh 0 0 10 10 re f", Shading(dict, kRedToBlue));
    ASSERT_TRUE(layer) << dict;
    ASSERT_EQ(layer->GetObjectCount(), 1) << dict;
    EXPECT_FALSE(FillShading(layer->GetObjectAt(0))) << dict;
  }
}

// Pattern coordinates are given on the page, while the stored axis is relative to the path's box.
// The axis runs from x 10 to 90 and the box starts at 10, so it becomes 0 to 80 points, in
// millimetres.
TEST_F(PageContent, ShadingPatternFillsAPath) {
  COFD_PageObject* object = Only(
      "/Pattern cs /P scn 10 10 80 80 re f",
      "<< /Pattern << /P << /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [10 0 90 0] "
      "/Function " + std::string(kRedToBlue) + " >> >> >> >>");
  COFD_Shading* shading = FillShading(object);
  ASSERT_TRUE(shading);
  ExpectPositions(shading, {0, 1});
  // The axis starts at the path's left edge.
  EXPECT_NEAR(shading->m_StartPoint.x, 0, 0.01);
  EXPECT_NEAR(shading->m_EndPoint.x, 80 * kMm, 0.01);
}

// A line of text in Helvetica whose fill (or stroke) is the pattern P.
std::string PatternText(int renderMode = 0) {
  // The pattern is set for filling and for stroking alike, and the text rendering mode picks the
  // one that is used: 0 fills the glyphs, 1 strokes them. The names /F1 and /P must match those in
  // PatternTextResources.
  return "/Pattern cs /P scn /Pattern CS /P SCN BT /F1 20 Tf " + std::to_string(renderMode) +
         " Tr 1 0 0 1 30 100 Tm (Shade) Tj ET";
}
// The pattern is pasted in as it stands, so it may be a whole dictionary or a reference such as "5
// 0 R". A tiling pattern needs the reference, because it is a stream and a stream cannot be
// written inline.
std::string PatternTextResources(const std::string& pattern) {
  return "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> /Pattern << /P " + pattern +
         " >> >>";
}
// The axis starts at x 30, where PatternText places its text, and runs to x 130. Changing either
// end also changes the numbers expected by the tests that place this pattern.
const std::string kAxialPattern = "<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB "
                                  "/Coords [30 0 130 0] /Function " + std::string(kRedToBlue) + " >> >>";

// The same axial pattern as on a path must come through as a shading on the text object itself,
// not turn the text into outlines.
TEST_F(PageContent, ShadingPatternFillsText) {
  COFD_PageObject* found = Only(PatternText(), PatternTextResources(kAxialPattern));
  ASSERT_TRUE(found);
  ASSERT_EQ(found->GetType(), OFD_OBJ_TEXT);
  auto* object = static_cast<COFD_TextObject*>(found);
  EXPECT_TRUE(object->m_Fill);
  COFD_Shading* shading = FillShading(object);
  ASSERT_TRUE(shading);
  ExpectPositions(shading, {0, 1});
  EXPECT_EQ(shading->GetSegment(0).color->GetARGB(), 0xFFFF0000u);
  EXPECT_EQ(shading->GetSegment(1).color->GetARGB(), 0xFF0000FFu);
  // The axis is placed from the text's box: from x 30 to 130 on the page.
  const float left = object->m_Boundary.left;
  // The axis is stored relative to the text's box, whose left edge depends on the glyphs. Adding
  // that edge back gives page positions that can be compared with the pattern's own 30 and 130.
  EXPECT_NEAR(left + shading->m_StartPoint.x, 30 * kMm, 0.05);
  EXPECT_NEAR(left + shading->m_EndPoint.x, 130 * kMm, 0.05);
}

// Rendering mode 1 must clear the fill flag and set the stroke flag, with the shading reached
// through the stroke colour instead of the fill colour.
TEST_F(PageContent, ShadingPatternStrokesText) {
  COFD_PageObject* found = Only(PatternText(1), PatternTextResources(kAxialPattern));
  ASSERT_TRUE(found);
  ASSERT_EQ(found->GetType(), OFD_OBJ_TEXT);
  auto* object = static_cast<COFD_TextObject*>(found);
  EXPECT_FALSE(object->m_Fill);
  EXPECT_TRUE(object->m_Stroke);
  ASSERT_TRUE(object->GetStrokeColor());
  COFD_Shading* shading = object->GetStrokeColor()->GetShading();
  ASSERT_TRUE(shading);
  ExpectPositions(shading, {0, 1});
}

// The entries of extra become objects numbered from 5, so the first one pushed is what "5 0 R"
// refers to.
TEST_F(PageContent, TilingPatternFillsText) {
  OnePage page;
  page.content = PatternText();
  page.resources = PatternTextResources("5 0 R");
  page.extra.push_back(StreamObject(
      "/PatternType 1 /TilingType 1 /PaintType 1 /BBox [0 0 6 6] /XStep 6 /YStep 6 /Resources << >>",
      "0 1 0 rg 0 0 3 3 re f"));
  COFD_Layer* layer = Convert(page);
  ASSERT_TRUE(layer);
  ASSERT_EQ(layer->GetObjectCount(), 1);
  COFD_PageObject* object = layer->GetObjectAt(0);
  ASSERT_EQ(object->GetType(), OFD_OBJ_TEXT);
  ASSERT_TRUE(object->GetFillColor());
  COFD_Pattern* pattern = object->GetFillColor()->GetPattern();
  ASSERT_TRUE(pattern);
  // The step keeps the pattern's own units: it is 6 as written, not 6 times kMm.
  EXPECT_FLOAT_EQ(pattern->m_XStep, 6);
  std::vector<COFD_PathObject*> paths;
  CollectPaths(pattern->GetCellContent(), &paths);
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0]->GetFillColor()->GetARGB(), 0xFF00FF00u);
}

TEST_F(PageContent, PatternTextStartsNoRun) {
  // Two touching pieces of one line: joined when plain, kept apart when the
  // first one's fill is a shading.
  const std::string resources = PatternTextResources(kAxialPattern);
  // The second piece starts where the first one ends. In Helvetica S, h and a are 667, 556 and 556
  // thousandths wide, so "Sha" at size 20 takes 1779 * 20 / 1000 = 35.58 points, and 30 + 35.58 =
  // 65.58. Another font, size or string needs a new position, or the pieces no longer touch.
  COFD_Layer* layer = Convert("BT /F1 20 Tf 1 0 0 1 30 100 Tm (Sha) Tj ET BT /F1 20 Tf 1 0 0 1 65.58 100 Tm (de) Tj ET", resources);
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->GetObjectCount(), 1);
  // "0 g" puts the fill back to plain black before the second piece, so only the first one carries
  // the shading. Positions are the same as above, which leaves the fill as the one reason for two
  // objects.
  layer = Convert("/Pattern cs /P scn BT /F1 20 Tf 1 0 0 1 30 100 Tm (Sha) Tj ET 0 g BT /F1 20 Tf 1 0 0 1 65.58 100 Tm (de) Tj ET",
                  resources);
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->GetObjectCount(), 2);
}

// A page with one 100 x 100 rectangle filled by a tiling pattern, stored as object 5. The caller
// supplies paint type, box, steps and matrix. The cell gets empty resources, so a cell that needs
// named resources has to replace extra[0].
OnePage TilingPage(const std::string& pattern_entries, const std::string& cell) {
  OnePage page;
  page.content = "/Pattern cs /P scn 0 0 100 100 re f";
  page.resources = "<< /Pattern << /P 5 0 R >> >>";
  page.extra.push_back(StreamObject("/PatternType 1 /TilingType 1 " + pattern_entries + " /Resources << >>", cell));
  return page;
}

// With /PaintType 2 the cell has no colours of its own and takes the one given when the pattern is
// selected. The cell fills one square and strokes another, so both ways of painting must pick up
// the red.
TEST_F(PageContent, UncolouredPatternAsRedFillGivesARedCell) {
  OnePage page = TilingPage("/PaintType 2 /BBox [0 0 10 10] /XStep 10 /YStep 12", "0 0 4 4 re f 5 5 4 4 re S");
  page.content = "/Pattern cs /P scn 0 0 100 100 re f";
  // An uncoloured pattern needs a space that says how to read its colour: /PR is a Pattern space
  // over DeviceRGB, so three numbers are expected before the pattern's name.
  page.resources = "<< /Pattern << /P 5 0 R >> /ColorSpace << /PR [/Pattern /DeviceRGB] >> >>";
  page.content = "/PR cs 1 0 0 /P scn 0 0 100 100 re f";
  COFD_Layer* layer = Convert(page);
  ASSERT_TRUE(layer);
  ASSERT_EQ(layer->GetObjectCount(), 1);
  COFD_Color* fill = layer->GetObjectAt(0)->GetFillColor();
  ASSERT_TRUE(fill);
  COFD_Pattern* pattern = fill->GetPattern();
  ASSERT_TRUE(pattern);
  EXPECT_FLOAT_EQ(pattern->m_Width, 10);
  EXPECT_FLOAT_EQ(pattern->m_Height, 10);
  EXPECT_FLOAT_EQ(pattern->m_XStep, 10);
  // The vertical step of 12 differs from the cell's height of 10 on purpose of the check: size
  // must come from /BBox and spacing from the steps, with a 2-point gap between rows.
  EXPECT_FLOAT_EQ(pattern->m_YStep, 12);
  EXPECT_EQ(pattern->m_RelativeTo, 1);
  std::vector<COFD_PathObject*> paths;
  CollectPaths(pattern->GetCellContent(), &paths);
  ASSERT_EQ(paths.size(), 2u);
  for (COFD_PathObject* path : paths) {
    // The second square is only stroked, so its red has to be looked for in the stroke colour.
    COFD_Color* colour = path->m_Fill ? path->GetFillColor() : path->GetStrokeColor();
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->GetARGB(), 0xFFFF0000u);
  }
}

// With /PaintType 1 the cell's own green is kept. The matrix moves the cell's lower-left corner to
// (30, 40), and since the cell is 10 high its top-left corner is at (30, 50).
TEST_F(PageContent, ColouredPatternKeepsItsColoursAndCellOrigin) {
  COFD_Layer* layer = Convert(TilingPage("/PaintType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 /Matrix [1 0 0 1 30 40]",
                                         "0 1 0 rg 0 0 4 4 re f"));
  ASSERT_TRUE(layer);
  COFD_Pattern* pattern = layer->GetObjectAt(0)->GetFillColor()->GetPattern();
  ASSERT_TRUE(pattern);
  // The cell's top-left corner (30, 50) on the 200-point page, y down, in
  // millimetres as the page is.
  EXPECT_NEAR(pattern->m_CTM.e, 30 * kMm, 1e-3);
  EXPECT_NEAR(pattern->m_CTM.f, (200 - 50) * kMm, 1e-3);
  // The cell's content stays in points, so the pattern's matrix carries the scale from points to
  // millimetres.
  EXPECT_NEAR(pattern->m_CTM.a, kMm, 1e-4);
  std::vector<COFD_PathObject*> paths;
  CollectPaths(pattern->GetCellContent(), &paths);
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0]->GetFillColor()->GetARGB(), 0xFF00FF00u);
  // The square at the cell's origin sits at the cell's bottom-left, in the
  // cell's own space (y down, 10 high).
  const CCA_RectF& box = paths[0]->m_Boundary;
  // With y turned over in a cell 10 high, the square's y range 0 to 4 becomes 10 - 4 = 6 at the
  // top and 10 - 0 = 10 at the bottom.
  EXPECT_NEAR(box.left, 0, 1e-3);
  EXPECT_NEAR(box.right, 4, 1e-3);
  EXPECT_NEAR(box.top, 6, 1e-3);
  EXPECT_NEAR(box.bottom, 10, 1e-3);
}

// A small stencil (8 x 8, a checkerboard of 1-pixel squares) as object 6,
// painted with the pattern /P over x 20..100, y 30..110.
OnePage PatternStencilPage(const std::string& pattern) {
  // The tiling pattern is added as object 5 even when the caller passes an inline pattern that
  // does not refer to it. This keeps the image at object 6, which the resources name by number.
  OnePage page;
  page.content = "/Pattern cs /P scn q 80 0 0 80 20 30 cm /Im Do Q";
  page.resources = "<< /Pattern << /P " + pattern + " >> /XObject << /Im 6 0 R >> >>";
  page.extra.push_back(StreamObject("/PatternType 1 /TilingType 1 /PaintType 1 /BBox [0 0 10 10] /XStep 10 "
                                    "/YStep 10 /Matrix [1 0 0 1 30 40] /Resources << >>",
                                    "0 1 0 rg 0 0 4 4 re f"));
  // At one bit per pixel, a row of 8 pixels is one byte, so the 8 rows need exactly 8 bytes of
  // data. A change of width or height must change the data with it.
  page.extra.push_back(StreamObject("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ImageMask true "
                                    "/BitsPerComponent 1",
                                    std::string("\xAA\x55\xAA\x55\xAA\x55\xAA\x55", 8)));
  return page;
}

// A stencil has no colours of its own and is painted in the current fill, so a pattern set by scn
// has to reach the image object as its fill colour.
TEST_F(PageContent, StencilPaintedWithATilingPatternHasItAsItsFill) {
  COFD_Layer* layer = Convert(PatternStencilPage("5 0 R"));
  ASSERT_TRUE(layer);
  ASSERT_EQ(layer->GetObjectCount(), 1);
  COFD_PageObject* image = layer->GetObjectAt(0);
  ASSERT_EQ(image->GetType(), OFD_OBJ_IMAGE);
  EXPECT_NEAR(image->m_Boundary.left, 20 * kMm, 0.01);
  // The image spans y 30 to 110 on the page. Measured downwards from the top of the 200-point
  // page, its upper edge is at 200 - 110 = 90.
  EXPECT_NEAR(image->m_Boundary.top, (200 - 110) * kMm, 0.01);
  ASSERT_TRUE(image->GetFillColor());
  COFD_Pattern* pattern = image->GetFillColor()->GetPattern();
  ASSERT_TRUE(pattern);
  EXPECT_FLOAT_EQ(pattern->m_Width, 10);
  EXPECT_EQ(pattern->m_RelativeTo, 1);
  // The cell stays anchored on the page, not on the image: its top-left
  // corner (30, 50), y down, in millimetres as the page is.
  EXPECT_NEAR(pattern->m_CTM.e, 30 * kMm, 1e-3);
  EXPECT_NEAR(pattern->m_CTM.f, (200 - 50) * kMm, 1e-3);
  std::vector<COFD_PathObject*> paths;
  CollectPaths(pattern->GetCellContent(), &paths);
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0]->GetFillColor()->GetARGB(), 0xFF00FF00u);
}

// The axis runs from x 20 to 100, exactly the width of the image, so relative to the image's box
// it goes from 0 to 80 points.
TEST_F(PageContent, StencilPaintedWithAShadingPatternHasItAsItsFill) {
  COFD_Layer* layer = Convert(PatternStencilPage(
      "<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [20 0 100 0] /Function " +
      std::string(kRedToBlue) + " >> >>"));
  ASSERT_TRUE(layer);
  ASSERT_EQ(layer->GetObjectCount(), 1);
  ASSERT_EQ(layer->GetObjectAt(0)->GetType(), OFD_OBJ_IMAGE);
  COFD_Shading* shading = FillShading(layer->GetObjectAt(0));
  ASSERT_TRUE(shading);
  // The axis spans the image from its left edge.
  EXPECT_NEAR(shading->m_StartPoint.x, 0, 0.01);
  EXPECT_NEAR(shading->m_EndPoint.x, 80 * kMm, 0.01);
}

// Counterpart of the two tests above: with the fill set to plain red the image is still there, but
// its fill colour stays null. A fill on an image object therefore tells that a pattern was used.
TEST_F(PageContent, StencilInAPlainColourHasNoFill) {
  OnePage page = PatternStencilPage("5 0 R");
  page.content = "1 0 0 rg q 80 0 0 80 20 30 cm /Im Do Q";
  COFD_Layer* layer = Convert(page);
  ASSERT_TRUE(layer);
  ASSERT_EQ(layer->GetObjectCount(), 1);
  EXPECT_EQ(layer->GetObjectAt(0)->GetType(), OFD_OBJ_IMAGE);
  EXPECT_FALSE(layer->GetObjectAt(0)->GetFillColor());
}

// The box is 0 wide and 10 high, so the cell covers nothing and cannot be repeated. The rectangle
// may be dropped or kept; the loop only requires that no remaining object carries a pattern.
TEST_F(PageContent, TilingWithoutAnAreaGivesNoPattern) {
  COFD_Layer* layer = Convert(TilingPage("/PaintType 1 /BBox [0 0 0 10] /XStep 10 /YStep 10", "0 0 4 4 re f"));
  ASSERT_TRUE(layer);
  for (int i = 0; i < layer->GetObjectCount(); ++i) {
    COFD_Color* fill = layer->GetObjectAt(i)->GetFillColor();
    EXPECT_FALSE(fill && fill->GetPattern());
  }
}

// A page whose content can paint the form /F, stored as object 5. The form's entries are passed in
// verbatim, so /BBox and /Resources are up to the test, including leaving them out.
OnePage FormPage(const std::string& content, const std::string& form_entries, const std::string& form_content) {
  OnePage page;
  page.content = content;
  page.resources = "<< /XObject << /F 5 0 R >> >>";
  page.extra.push_back(StreamObject("/Type /XObject /Subtype /Form " + form_entries, form_content));
  return page;
}

// One stored form must give two independent objects. The first is moved by (10, 10) and keeps its
// 20 x 10 size; the second is doubled first and then moved, so it covers x 100 to 140 and y 100 to
// 120.
TEST_F(PageContent, FormPaintedTwiceGivesTwoCopiesWithOwnPlaces) {
  COFD_Layer* layer = Convert(FormPage("q 1 0 0 1 10 10 cm /F Do Q q 2 0 0 2 100 100 cm /F Do Q",
                                       "/BBox [0 0 20 10]", "0 0 20 10 re f"));
  ASSERT_TRUE(layer);
  ASSERT_EQ(layer->GetObjectCount(), 2);
  ASSERT_EQ(layer->GetObjectAt(0)->GetType(), OFD_OBJ_PATH);
  ASSERT_EQ(layer->GetObjectAt(1)->GetType(), OFD_OBJ_PATH);
  ExpectNear(Corners(static_cast<COFD_PathObject*>(layer->GetObjectAt(0))),
             {Mm(10, 10), Mm(30, 10), Mm(30, 20), Mm(10, 20)}, "first");
  ExpectNear(Corners(static_cast<COFD_PathObject*>(layer->GetObjectAt(1))),
             {Mm(100, 100), Mm(140, 100), Mm(140, 120), Mm(100, 120)}, "second");
  EXPECT_NE(layer->GetObjectAt(0)->m_CTM, layer->GetObjectAt(1)->m_CTM);
}

TEST_F(PageContent, FormRotatedByNinetyStartsAtItsBoundaryTopLeft) {
  COFD_Layer* layer = Convert(FormPage("q 0 1 -1 0 100 50 cm /F Do Q", "/BBox [0 0 20 10]", "0 0 20 10 re f"));
  ASSERT_TRUE(layer);
  ASSERT_EQ(layer->GetObjectCount(), 1);
  COFD_PageObject* object = layer->GetObjectAt(0);
  // The form's box turns into x 90..100, y 50..70 on the page.
  EXPECT_NEAR(object->m_Boundary.left, 90 * kMm, 0.01);
  EXPECT_NEAR(object->m_Boundary.top, (200 - 70) * kMm, 0.01);
  ASSERT_EQ(object->GetType(), OFD_OBJ_PATH);
  std::vector<CCA_PointF> corners = Corners(static_cast<COFD_PathObject*>(object));
  // The corners keep the order in which re draws them, not an order by position on the page. Form
  // (0, 0) goes to (100, 50), (20, 0) to (100, 70), (20, 10) to (90, 70) and (0, 10) to (90, 50).
  ExpectNear(corners, {Mm(100, 50), Mm(100, 70), Mm(90, 70), Mm(90, 50)}, "rotated");
}

// A form with more than one object must have its matrix applied to each of them, not just to the
// first or to a common box. The second square is the one checked, since it does not start at the
// form's origin.
TEST_F(PageContent, RotatedFormOfManyObjectsPlacesEach) {
  COFD_Layer* layer = Convert(
      FormPage("q 0 1 -1 0 100 50 cm /F Do Q", "/BBox [0 0 40 20]", "0 0 40 20 re f 1 0 0 rg 10 5 10 10 re f"));
  ASSERT_TRUE(layer);
  ASSERT_EQ(layer->GetObjectCount(), 2);
  ASSERT_EQ(layer->GetObjectAt(1)->GetType(), OFD_OBJ_PATH);
  // Form (x, y) lands on (100 - y, 50 + x).
  ExpectNear(Corners(static_cast<COFD_PathObject*>(layer->GetObjectAt(1))),
             {Mm(95, 60), Mm(95, 70), Mm(85, 70), Mm(85, 60)}, "inner square");
  EXPECT_FALSE(layer->GetObjectAt(1)->GetClips()) << "the form's box cuts nothing from the square";
}

// A pattern named in a form's resources has its coordinates in the form's space. The form is moved
// by 50, so path and axis must move together: the box starts at 50 on the page and the axis still
// starts at 0 within it.
TEST_F(PageContent, ShadingPatternInAFlattenedFormIsPlacedOnThePage) {
  OnePage page = FormPage("q 1 0 0 1 50 60 cm /F Do Q",
                          "/BBox [0 0 100 100] /Resources << /Pattern << /P << /PatternType 2 /Shading << "
                          "/ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 40 0] /Function " +
                              std::string(kRedToBlue) + " >> >> >> >>",
                          "/Pattern cs /P scn 0 0 40 10 re f");
  COFD_Layer* layer = Convert(page);
  ASSERT_TRUE(layer);
  ASSERT_EQ(layer->GetObjectCount(), 1);
  COFD_Shading* shading = FillShading(layer->GetObjectAt(0));
  ASSERT_TRUE(shading);
  // The axis spans the path, from its left edge, in page millimetres.
  EXPECT_NEAR(layer->GetObjectAt(0)->m_Boundary.left, 50 * kMm, 0.01);
  EXPECT_NEAR(shading->m_StartPoint.x, 0, 0.01);
  EXPECT_NEAR(shading->m_EndPoint.x, 40 * kMm, 0.01);
}

// Scaling must reach the shading as well as the text. The axis ends at 30 and 130 become 50 + 30 /
// 2 = 65 and 50 + 130 / 2 = 115.
TEST_F(PageContent, ShadingPatternTextInAFlattenedFormIsPlacedOnThePage) {
  OnePage page = FormPage("q 0.5 0 0 0.5 50 60 cm /F Do Q",
                          "/BBox [0 0 150 150] /Resources " + PatternTextResources(kAxialPattern), PatternText());
  COFD_Layer* layer = Convert(page);
  ASSERT_TRUE(layer);
  ASSERT_EQ(layer->GetObjectCount(), 1);
  COFD_PageObject* object = layer->GetObjectAt(0);
  ASSERT_EQ(object->GetType(), OFD_OBJ_TEXT);
  COFD_Shading* shading = FillShading(object);
  ASSERT_TRUE(shading);
  // The form moves and shrinks the axis with the text: x 65 to 115 on the
  // page.
  const float left = object->m_Boundary.left;
  EXPECT_NEAR(left + shading->m_StartPoint.x, 65 * kMm, 0.05);
  EXPECT_NEAR(left + shading->m_EndPoint.x, 115 * kMm, 0.05);
}

// F's two rectangles and the nested G make three objects on the layer. G is the second extra
// object and so number 6; its own two paths stay inside the composite and are not counted on the
// layer.
TEST_F(PageContent, FormOfManyObjectsIsFlattenedAndANestedOneWrapped) {
  OnePage page = FormPage("/F Do", "/BBox [0 0 100 100] /Resources << /XObject << /G 6 0 R >> >>",
                          "0 0 10 10 re f 20 20 10 10 re f /G Do");
  page.extra.push_back(StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 50 50]",
                                    "0 0 5 5 re f 10 10 5 5 re f"));
  COFD_Layer* layer = Convert(page);
  ASSERT_TRUE(layer);
  ASSERT_EQ(layer->GetObjectCount(), 3);
  EXPECT_EQ(layer->GetObjectAt(0)->GetType(), OFD_OBJ_PATH);
  EXPECT_EQ(layer->GetObjectAt(1)->GetType(), OFD_OBJ_PATH);
  ASSERT_EQ(layer->GetObjectAt(2)->GetType(), OFD_OBJ_COMPOSITE);
  std::vector<COFD_PathObject*> paths;
  CollectPaths(layer->GetObjectAt(2), &paths);
  EXPECT_EQ(paths.size(), 2u);
}

// Both paths of G share one pattern, and both must report the same cell position although they
// start at x 0 and x 90. The cell is anchored to the form's space, not to the path it fills.
TEST_F(PageContent, TilingPatternInANestedFormFollowsThatFormsSpace) {
  // F is flattened on the page; G, moved and scaled inside F, is wrapped
  // whole, so its paths keep G's own space (points, y down from G's top).
  OnePage page = FormPage("/F Do", "/BBox [0 0 300 300] /Resources << /XObject << /G 6 0 R >> >>",
                          "0 0 1 rg 10 10 40 40 re f q 1.5 0 0 1.5 36 27 cm /G Do Q");
  page.extra.push_back(StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 160 160] "
                                    "/Resources << /Pattern << /P 7 0 R >> >>",
                                    "/Pattern cs /P scn 0 0 70 160 re f 90 0 70 160 re f"));
  page.extra.push_back(StreamObject("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 24 24] /XStep 24 "
                                    "/YStep 24 /Matrix [1 0 0 1 7 5] /Resources << >>",
                                    "1 0 0 rg 0 0 12 12 re f"));
  COFD_Layer* layer = Convert(page);
  ASSERT_TRUE(layer);
  ASSERT_EQ(layer->GetObjectCount(), 2);
  COFD_PageObject* wrapped = layer->GetObjectAt(1);
  ASSERT_EQ(wrapped->GetType(), OFD_OBJ_COMPOSITE);
  // G's box starts at x 36 on the page.
  EXPECT_NEAR(wrapped->m_Boundary.left, 36 * kMm, 0.01);
  std::vector<COFD_PathObject*> paths;
  CollectPaths(wrapped, &paths);
  ASSERT_EQ(paths.size(), 2u);
  for (COFD_PathObject* path : paths) {
    ASSERT_TRUE(path->GetFillColor());
    COFD_Pattern* pattern = path->GetFillColor()->GetPattern();
    ASSERT_TRUE(pattern);
    // The cell's top-left corner (7, 29) of G, y down in G's 160-point box;
    // the composite's own matrix then scales and moves it with G.
    EXPECT_NEAR(pattern->m_CTM.a, 1, 1e-4);
    EXPECT_NEAR(pattern->m_CTM.d, 1, 1e-4);
    EXPECT_NEAR(pattern->m_CTM.e, 7, 1e-3);
    // The cell's top is at 5 + 24 = 29 in G, and G is 160 high, so measured downwards it lies at
    // 131.
    EXPECT_NEAR(pattern->m_CTM.f, 160 - 29, 1e-3);
  }
}

TEST_F(PageContent, StencilWithAPatternInAFlattenedFormKeepsThePatternOnThePage) {
  OnePage stencil = PatternStencilPage("5 0 R");
  OnePage page = FormPage("q 1 0 0 1 50 20 cm /F Do Q",
                          "/BBox [0 0 150 150] /Resources << /Pattern << /P 6 0 R >> /XObject << /Im 7 0 R >> >>",
                          "/Pattern cs /P scn q 80 0 0 80 20 30 cm /Im Do Q");
  // The form takes number 5 on this page, so the borrowed pattern and image become objects 6 and
  // 7. They must be added in this order to match the form's resources.
  page.extra.push_back(stencil.extra[0]);
  page.extra.push_back(stencil.extra[1]);
  COFD_Layer* layer = Convert(page);
  ASSERT_TRUE(layer);
  ASSERT_EQ(layer->GetObjectCount(), 1);
  COFD_PageObject* image = layer->GetObjectAt(0);
  ASSERT_EQ(image->GetType(), OFD_OBJ_IMAGE);
  // The image starts at x 20 in the form, and the form is moved by 50.
  EXPECT_NEAR(image->m_Boundary.left, 70 * kMm, 0.01);
  ASSERT_TRUE(image->GetFillColor());
  COFD_Pattern* pattern = image->GetFillColor()->GetPattern();
  ASSERT_TRUE(pattern);
  // The cell's top-left corner (30, 50) of the form moves with it to
  // (80, 70) on the page.
  EXPECT_NEAR(pattern->m_CTM.e, 80 * kMm, 1e-3);
  EXPECT_NEAR(pattern->m_CTM.f, (200 - 70) * kMm, 1e-3);
}

// The form's content is valid by itself, but without a /BBox nothing of it may reach the page. The
// layer must still exist, only empty.
TEST_F(PageContent, FormWithoutBBoxDisappears) {
  COFD_Layer* layer = Convert(FormPage("/F Do", "", "0 0 10 10 re f"));
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->GetObjectCount(), 0);
}

// The form's resources name object 5, the form itself, so following every call would never end.
// The rectangle must survive at least once; how many levels are followed before stopping is left
// open.
TEST_F(PageContent, SelfCallingFormStops) {
  COFD_Layer* layer = Convert(FormPage("/F Do", "/BBox [0 0 100 100] /Resources << /XObject << /F 5 0 R >> >>",
                                       "0 0 10 10 re f /F Do"));
  ASSERT_TRUE(layer);
  EXPECT_GE(layer->GetObjectCount(), 1);
}

// A page showing text in a Type 3 font (object 5) whose glyphs a, b, c ...
// are drawn by the given procedures (objects 6 on) with these resources.
OnePage Type3Page(const std::string& content, const std::vector<std::string>& procedures,
                  const std::string& font_resources = "<< >>") {
  // Glyph i is named by the letter 'a' + i, has character code 97 + i and is drawn by object 6 +
  // i. The names, references and widths built here must stay in step with each other and with the
  // order in which the procedures are added at the end.
  OnePage page;
  page.content = content;
  page.resources = "<< /Font << /T3 5 0 R >> >>";
  std::string procs, names, widths;
  for (size_t i = 0; i < procedures.size(); ++i) {
    const std::string name(1, static_cast<char>('a' + i));
    procs += "/" + name + " " + std::to_string(6 + i) + " 0 R ";
    names += "/" + name + " ";
    widths += "1000 ";
  }
  // The font matrix scales by 0.001, so a width of 1000 advances by one font size. For three
  // procedures /LastChar is 96 + 3 = 99, the code of c.
  page.extra.push_back("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                       "/CharProcs << " + procs + ">> /Encoding << /Type /Encoding /Differences [97 " + names +
                       "] >> /FirstChar 97 /LastChar " + std::to_string(96 + procedures.size()) + " /Widths [" +
                       widths + "] /Resources " + font_resources + " >>");
  // Each procedure starts with d1, which declares the glyph's width and box and makes it a pure
  // shape: it is painted in the text's colour, and colour operators inside it are ignored.
  for (const std::string& procedure : procedures)
    page.extra.push_back(StreamObject("", "1000 0 0 0 1000 1000 d1 " + procedure));
  return page;
}

// The third glyph asks for green, but after d1 that has no effect, so all three paths are expected
// in the red set before the text.
TEST_F(PageContent, Type3TextOfThreeGlyphsIsOneCompositeInTheFillColour) {
  OnePage page = Type3Page("1 0 0 rg BT /T3 10 Tf 20 100 Td (abc) Tj ET",
                           {"0 0 1000 1000 re f", "0 0 500 1000 re f", "0 1 0 rg 0 0 1000 500 re f"});
  COFD_Layer* layer = Convert(page);
  ASSERT_TRUE(layer);
  ASSERT_EQ(layer->GetObjectCount(), 1);
  COFD_PageObject* object = layer->GetObjectAt(0);
  ASSERT_EQ(object->GetType(), OFD_OBJ_COMPOSITE);
  std::vector<COFD_PathObject*> paths;
  CollectPaths(object, &paths);
  ASSERT_EQ(paths.size(), 3u);
  for (COFD_PathObject* path : paths) {
    ASSERT_TRUE(path->GetFillColor());
    EXPECT_EQ(path->GetFillColor()->GetARGB(), 0xFFFF0000u);
  }
  // The text starts at (20, 100); the box runs right past its three glyphs.
  EXPECT_NEAR(object->m_Boundary.left, 20 * kMm, 0.05);
  EXPECT_NEAR(object->m_Boundary.bottom, (200 - 100) * kMm, 0.05);
  // Three glyphs advance 10 points each from x 20, which puts the end at 50. The box may be wider
  // than that, but not narrower.
  EXPECT_GE(object->m_Boundary.right, 50 * kMm - 0.05);
}

// Both halves check that conversion ends and that the outermost object survives. How the inner,
// self-referring use is drawn is not checked.
TEST_F(PageContent, ContentUsingItselfStops) {
  // A Type 3 glyph showing two of itself, and a pattern cell filled with
  // its own pattern.
  OnePage glyphs = Type3Page("BT /T3 10 Tf 20 100 Td (a) Tj ET", {"0 0 100 100 re f BT /T3 500 Tf (aa) Tj ET"},
                             "<< /Font << /T3 5 0 R >> >>");
  COFD_Layer* layer = Convert(glyphs);
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->GetObjectCount(), 1);

  OnePage cell = TilingPage("/PaintType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10",
                            "0 0 5 5 re f /Pattern cs /P scn 5 5 5 5 re f");
  // TilingPage gives the cell empty resources, in which /P would not be found. The replacement
  // names object 5, the pattern itself, and so closes the loop.
  cell.extra[0] = StreamObject("/PatternType 1 /TilingType 1 /PaintType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
                               "/Resources << /Pattern << /P 5 0 R >> >>",
                               "0 0 5 5 re f /Pattern cs /P scn 5 5 5 5 re f");
  layer = Convert(cell);
  ASSERT_TRUE(layer);
  ASSERT_EQ(layer->GetObjectCount(), 1);
  EXPECT_TRUE(layer->GetObjectAt(0)->GetFillColor()->GetPattern());
}

}  // namespace
