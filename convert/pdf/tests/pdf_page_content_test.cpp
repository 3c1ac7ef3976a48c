// Page content through the package, as a viewer loads it: paths with their
// geometry, line attributes, colours, alpha, clips and optional content, and
// the shared steps on objects made by hand.
#include <ck_test/test_env.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/cca_context.h"
#include "ofd/cofd_clips.h"
#include "ofd/cofd_color.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_package.h"
#include "ofd/cofd_page.h"
#include "ofd/cofd_page_object.h"
#include "ofd/cofd_shading.h"
#include "pdf/pdf_reader.h"
#include "pdf_converted_page.h"
#include "pdf_page_fixture.h"
#include "pdf_writer.h"

namespace {

using namespace pdf_test;

// An empty content stream still has to give a layer, so a null result means the conversion failed
// and an object count of 0 means an empty page. Later tests rely on that difference when they
// assert the layer first and its count second.
TEST_F(PageContent, EmptyPageGivesAnEmptyLayer) {
  COFD_Layer* layer = Convert("");
  ASSERT_TRUE(layer);
  EXPECT_EQ(page_->GetLayerCount(), 1);
  EXPECT_EQ(layer->GetObjectCount(), 0);
}

// PDF measures y upwards from the bottom, while the boundary is measured downwards from the top of
// a page 200 points high. The apex at y = 90 therefore becomes top = 200 - 90 = 110, and the base
// at y = 10 becomes bottom = 190.
TEST_F(PageContent, TriangleKeepsItsThirdPointAndCloses) {
  auto* path = static_cast<COFD_PathObject*>(Only("10 10 m 110 10 l 60 90 l h f"));
  ASSERT_TRUE(path);
  ASSERT_EQ(path->GetType(), OFD_OBJ_PATH);
  ExpectNear(Corners(path), {Mm(10, 10), Mm(110, 10), Mm(60, 90)}, "triangle");
  const CCA_Path& p = path->m_path;
  ASSERT_GT(p.GetPointCount(), 0);
  // The h operator has to survive as a closing mark on the last point. The corner comparison above
  // looks at positions, so the mark is checked separately.
  EXPECT_TRUE(p.GetPoint(p.GetPointCount() - 1).IsClosing());
  EXPECT_NEAR(path->m_Boundary.left, 10 * kMm, 0.01);
  EXPECT_NEAR(path->m_Boundary.top, 110 * kMm, 0.01);
  EXPECT_NEAR(path->m_Boundary.right, 110 * kMm, 0.01);
  EXPECT_NEAR(path->m_Boundary.bottom, 190 * kMm, 0.01);
}

// Loading a page's content must be idempotent. Both routes, the page's own method and the reader's
// static hook, report success with 1 on a page that is already filled, and neither may append a
// second layer or repeat the two objects.
TEST_F(PageContent, LoadingAgainAddsNothing) {
  COFD_Layer* layer = Convert("10 10 50 50 re f 0 0 5 5 re S");
  ASSERT_TRUE(layer);
  ASSERT_EQ(layer->GetObjectCount(), 2);
  EXPECT_EQ(page_->LoadContent(), 1);
  EXPECT_EQ(COFD_PdfReader::LoadPageContent(document_.get(), page_.get()), 1);
  EXPECT_EQ(page_->GetLayerCount(), 1);
  EXPECT_EQ(layer->GetObjectCount(), 2);
}

// The expected corners are user-space points after cm has been applied. With the matrix 2 0 0 3 50
// 60, the point (10, 10) goes to (2*10 + 50, 3*10 + 60) = (70, 90). In the quarter turn, (20, 10)
// goes to (100 - 10, 100 + 20) = (90, 120). The rotated and mirrored rows would expose swapped or
// sign-flipped matrix terms that a plain scale hides.
TEST_F(PageContent, GeometryFollowsTheMatricesInForce) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<CCA_PointF> corners;
  } cases[] = {
      {"plain rectangle", "20 30 40 10 re f", {Mm(20, 30), Mm(60, 30), Mm(60, 40), Mm(20, 40)}},
      {"scaled and moved", "q 2 0 0 3 50 60 cm 0 0 m 10 0 l 10 10 l f Q", {Mm(50, 60), Mm(70, 60), Mm(70, 90)}},
      {"rotated a quarter turn", "q 0 1 -1 0 100 100 cm 0 0 m 20 0 l 20 10 l f Q",
       {Mm(100, 100), Mm(100, 120), Mm(90, 120)}},
      {"mirrored", "q -1 0 0 1 150 0 cm 0 10 m 30 10 l 30 40 l f Q", {Mm(150, 10), Mm(120, 10), Mm(120, 40)}},
  };
  for (const Case& c : cases) {
    auto* path = static_cast<COFD_PathObject*>(Only(c.content));
    ASSERT_TRUE(path) << c.name;
    ExpectNear(Corners(path), c.corners, c.name);
  }
}

// One m and one c make four points: the start at index 0, two control points, and the end at index
// 3. Flattening the curve into line segments would change both the count and the kind checked
// here.
TEST_F(PageContent, CurvesKeepTheirControlPoints) {
  auto* path = static_cast<COFD_PathObject*>(Only("10 10 m 20 50 80 50 90 10 c S"));
  ASSERT_TRUE(path);
  ASSERT_EQ(path->m_path.GetPointCount(), 4);
  EXPECT_EQ(path->m_path.GetPoint(1).Kind(), CA_PATH_CUBIC);
  const CCA_PathPoint& end = path->m_path.GetPoint(3);
  // Path points are stored in the object's own space, so the end point is mapped to the page
  // before it is compared. Its y of 10 then reads as 190 points down from the top.
  const CCA_PointF mapped = OnPage(path, CCA_PointF(end.x, end.y));
  EXPECT_NEAR(mapped.x, 90 * kMm, 0.01);
  EXPECT_NEAR(mapped.y, 190 * kMm, 0.01);
}

// The 200 by 100 box is shown as 100 wide and 200 high. A point (x, y) lands y points from the
// left and x points below the top, so the rectangle's corner (50, 20) is expected 20 across and 50
// down, which Mm(20, 150) expresses on a page 200 high.
TEST_F(PageContent, RotatedPageMapsIntoItsDisplayedBox) {
  pdf_test::OnePage plan;
  plan.media_box = "[0 0 200 100] /Rotate 90";
  plan.content = "0 0 50 20 re f";
  COFD_Layer* layer = Convert(plan);
  ASSERT_TRUE(layer);
  ASSERT_EQ(layer->GetObjectCount(), 1);
  auto* path = static_cast<COFD_PathObject*>(layer->GetObjectAt(0));
  // Turned clockwise: the box's lower-left corner goes to the top-left.
  ExpectNear(Corners(path), {Mm(0, 200), Mm(0, 150), Mm(20, 150), Mm(20, 200)}, "rotated page");
}

// Two adjustments are pinned down here. A dash of zero length is written as 0.01, and an array
// with an odd number of entries is brought to an even count by repeating its last one, so [1 2 3]
// becomes 1 2 3 3. The offset is carried over unchanged.
TEST_F(PageContent, DashArrays) {
  struct Case {
    const char* dash;
    const char* written;
    float offset;
  } cases[] = {
      {"[3] 0", "3 3", 0},
      {"[0 2] 0", "0.01 2", 0},
      {"[4 2] 1.5", "4 2", 1.5f},
      {"[1 2 3] 0", "1 2 3 3", 0},
  };
  for (const auto& c : cases) {
    COFD_PageObject* object = Only(std::string(c.dash) + " d 10 10 m 100 10 l S");
    ASSERT_TRUE(object) << c.dash;
    EXPECT_FLOAT_EQ(object->m_DashOffset, c.offset) << c.dash;
    // The pattern is compared as the text of the written XML attribute, so number formatting
    // counts too: "3 3" must not turn into "3.0 3.0".
    ICA_XMLNode* element = Element(0);
    ASSERT_TRUE(element);
    EXPECT_EQ(std::string(element->GetAttribute("DashPattern").GetCStr()), c.written) << c.dash;
  }
  // An empty dash array is PDF's way of returning to a solid line, and it must leave the pattern
  // empty.
  COFD_PageObject* solid = Only("[] 0 d 10 10 m 100 10 l S");
  ASSERT_TRUE(solid);
  EXPECT_EQ(solid->m_DashPattern.GetSize(), 0);
}

// Width, cap and join start from PDF's defaults, so the rows without a w operator still expect a
// width of 1. The cap and join numbers pass through unchanged.
TEST_F(PageContent, LineAttributes) {
  struct Case {
    const char* ops;
    float width;
    int cap, join;
    float miter;
  } cases[] = {
      {"3 w 0 J 0 j 7 M", 3, 0, 0, 7},
      {"1 J 1 j", 1, 1, 1, 3.528f},
      {"2 J 2 j", 1, 2, 2, 3.528f},
  };
  for (const auto& c : cases) {
    COFD_PageObject* object = Only(std::string(c.ops) + " 10 10 m 100 10 l 100 50 l S");
    ASSERT_TRUE(object) << c.ops;
    // In the object's own units: the CTM scales it as it scales the path.
    EXPECT_FLOAT_EQ(object->m_LineWidth, c.width) << c.ops;
    EXPECT_EQ(object->m_Cap, c.cap) << c.ops;
    EXPECT_EQ(object->m_Join, c.join) << c.ops;
    // A miter limit has an effect on mitred corners alone, which is join 0, so it is not compared
    // for round or bevel joins.
    if (c.join == 0) EXPECT_FLOAT_EQ(object->m_MiterLimit, c.miter) << c.ops;
  }
}

// The rule is 0 for nonzero winding and 1 for even-odd, which the starred operators select. The
// last row sets no stroke colour, so its outline must come out in PDF's initial black, and 0.5 g
// sets the fill alone.
TEST_F(PageContent, PaintingOperatorsAndColours) {
  struct Case {
    const char* content;
    bool fill, stroke;
    int rule;
    uint32_t fillArgb, strokeArgb;  // 0: no colour expected
  } cases[] = {
      {"1 0 0 rg 10 10 50 50 re f", true, false, 0, 0xFFFF0000u, 0},
      {"0 0 1 rg 10 10 50 50 re f*", true, false, 1, 0xFF0000FFu, 0},
      {"0 1 0 RG 10 10 50 50 re S", false, true, 0, 0, 0xFF00FF00u},
      {"1 1 0 RG 0 1 1 rg 10 10 50 50 re B", true, true, 0, 0xFF00FFFFu, 0xFFFFFF00u},
      {"0.5 g 10 10 50 50 re b*", true, true, 1, 0xFF808080u, 0xFF000000u},
  };
  for (const auto& c : cases) {
    auto* path = static_cast<COFD_PathObject*>(Only(c.content));
    ASSERT_TRUE(path) << c.content;
    EXPECT_EQ(path->m_Fill, c.fill) << c.content;
    EXPECT_EQ(path->m_Stroke, c.stroke) << c.content;
    if (c.fill) {
      EXPECT_EQ(path->m_Rule, c.rule) << c.content;
      ASSERT_TRUE(path->GetFillColor()) << c.content;
      const uint32_t got = path->GetFillColor()->GetARGB();
      // Each channel is compared by itself with a tolerance of one step, because 0.5 g gives 0.5 *
      // 255 = 127.5, which may round either way. Comparing the packed values would let no such
      // difference through.
      for (int shift : {0, 8, 16, 24})
        EXPECT_NEAR((got >> shift) & 0xFF, (c.fillArgb >> shift) & 0xFF, 1) << c.content;
    }
    if (c.stroke) {
      ASSERT_TRUE(path->GetStrokeColor()) << c.content;
      EXPECT_EQ(path->GetStrokeColor()->GetARGB(), c.strokeArgb) << c.content;
    }
  }
}

// Equal fill and stroke alphas go on the object, and the colours stay at 255. Unequal ones go on
// the two colours, and the object stays at 255. Setting both places would apply the transparency
// twice. The bytes are rounded: 0.5 gives 128 and 0.25 * 255 = 63.75 gives 64.
TEST_F(PageContent, AlphaIsCarriedOnce) {
  const std::string resources =
      "<< /ExtGState << /Same << /ca 0.5 /CA 0.5 >> /Apart << /ca 0.5 /CA 1 >> /StrokeOnly << /CA 0.25 >> >> >>";
  struct Case {
    const char* state;
    int alpha, fillAlpha, strokeAlpha;
  } cases[] = {
      {"/Same gs", 128, 255, 255},
      {"/Apart gs", 255, 128, 255},
      {"/StrokeOnly gs", 255, 255, 64},
      {"", 255, 255, 255},
  };
  for (const auto& c : cases) {
    COFD_PageObject* object = Only(std::string(c.state) + " 1 0 0 rg 10 10 50 50 re B", resources);
    ASSERT_TRUE(object) << c.state;
    EXPECT_EQ(object->m_Alpha, c.alpha) << c.state;
    ASSERT_TRUE(object->GetFillColor() && object->GetStrokeColor());
    EXPECT_EQ(object->GetFillColor()->GetAlpha(), c.fillAlpha) << c.state;
    EXPECT_EQ(object->GetStrokeColor()->GetAlpha(), c.strokeAlpha) << c.state;
  }
  Only("/Same gs 10 10 50 50 re f", resources);
  ASSERT_TRUE(Element(0));
  // The fallback of 255 differs from the expected 128, so a missing Alpha attribute fails this
  // check instead of passing unnoticed.
  EXPECT_EQ(Element(0)->GetAttributeInt("Alpha", 255), 128);
}

// A clip that cuts nothing off the object is left out, as with the page-sized one and the one
// equal to the object's box. In the fourth row two clips are expected, although 0 0 150 150 alone
// would leave the square from 10 to 60 whole: the other clip does cut it, and both stay.
TEST_F(PageContent, ClipRectangles) {
  struct Case {
    const char* content;
    int clips;
  } cases[] = {
      {"0 0 200 200 re W n 10 10 50 50 re f", 0},
      {"10 10 50 50 re W n 10 10 50 50 re f", 0},
      {"20 20 10 10 re W n 10 10 50 50 re f", 1},
      {"20 20 100 100 re W n 0 0 150 150 re W n 10 10 50 50 re f", 2},
      {"20 20 m 60 20 l 40 50 l h W* n 10 10 50 50 re f", 1},
  };
  for (const auto& c : cases) {
    COFD_PageObject* object = Only(c.content);
    ASSERT_TRUE(object) << c.content;
    // An unclipped object may have no clip list or an empty one. Both count as 0 here.
    COFD_Clips* clips = object->GetClips();
    EXPECT_EQ(clips ? clips->GetClipCount() : 0, c.clips) << c.content;
    for (int i = 0; clips && i < clips->GetClipCount(); ++i) EXPECT_EQ(clips->GetClip(i)->GetAreaCount(), 1);
  }
}

TEST_F(PageContent, ClipAreaSitsWhereTheClipWas) {
  COFD_PageObject* object = Only("20 20 10 10 re W* n 10 10 50 50 re f");
  ASSERT_TRUE(object && object->GetClips());
  COFD_Clips* clips = object->GetClips();
  // With this flag off the clip is not put through the object's own CTM, so the positions below
  // are plain millimetres measured from the object's boundary.
  EXPECT_FALSE(clips->m_TransFlag);
  COFD_ClipArea* area = clips->GetClip(0)->GetArea(0);
  ASSERT_TRUE(area && area->GetPath());
  COFD_PathObject* path = area->GetPath();
  // A clip path describes a region, so it is marked as filled and not stroked whatever the page
  // does with the object itself. Rule 1 comes from W*.
  EXPECT_TRUE(path->m_Fill);
  EXPECT_FALSE(path->m_Stroke);
  EXPECT_EQ(path->m_Rule, 1);
  EXPECT_TRUE(area->m_CTM.IsIdentity());
  // Relative to the object's boundary (10, 140 points from the top-left):
  // the clip square's top-left is at (10, 30) points, 10 points wide.
  EXPECT_NEAR(path->m_Boundary.left, 10 * kMm, 0.01);
  EXPECT_NEAR(path->m_Boundary.top, 30 * kMm, 0.01);
  EXPECT_NEAR(path->m_Boundary.Width(), 10 * kMm, 0.01);
  EXPECT_NEAR(path->m_Boundary.Height(), 10 * kMm, 0.01);
  // The path's own points start at the origin, and the offset sits in the boundary alone. If the
  // points carried it as well, the clip would be shifted twice.
  const CCA_RectF own = path->m_path.GetBoundingBox();
  EXPECT_NEAR(own.left, 0, 0.001);
  EXPECT_NEAR(own.top, 0, 0.001);
  ASSERT_TRUE(Element(0));
  EXPECT_TRUE(Element(0)->GetChild("Clips", 0));
}

TEST_F(PageContent, HiddenOptionalContentIsKeptInvisible) {
  pdf_test::OnePage plan;
  // The entries of plan.extra become objects 5 and 6 in the order given, which the references here
  // and in the resources depend on. The content names a group through /Properties, so /off leads
  // to object 5 and from there to the /OFF list.
  plan.catalog_extra = "/OCProperties << /OCGs [5 0 R 6 0 R] /D << /OFF [5 0 R] >> >>";
  plan.extra = {"<< /Type /OCG /Name (Hidden) >>", "<< /Type /OCG /Name (Shown) >>"};
  plan.resources = "<< /Properties << /off 5 0 R /on 6 0 R >> >>";
  plan.content = "/OC /off BDC 10 10 50 50 re f EMC /OC /on BDC 0 0 5 5 re f EMC 100 100 5 5 re f";
  COFD_Layer* layer = Convert(plan);
  ASSERT_TRUE(layer);
  // Hidden content is converted and flagged, not dropped, so the count includes it. The third
  // rectangle lies outside any marked content and is visible by default.
  ASSERT_EQ(layer->GetObjectCount(), 3);
  EXPECT_FALSE(layer->GetObjectAt(0)->m_Visible);
  EXPECT_TRUE(layer->GetObjectAt(1)->m_Visible);
  EXPECT_TRUE(layer->GetObjectAt(2)->m_Visible);
  ASSERT_TRUE(Element(0));
  EXPECT_EQ(std::string(Element(0)->GetAttribute("Visible").GetCStr()), "false");
}

TEST_F(PageContent, PaintOrderIsKeptAndOtherKindsWait) {
  COFD_Layer* layer = Convert("1 0 0 rg 0 0 10 10 re f BT ET 0 1 0 rg 5 5 10 10 re f 10 10 m S n");
  ASSERT_TRUE(layer);
  // Green at index 1 shows that the empty text block put nothing between the two rectangles. The
  // third object therefore has to come from the lone move that is stroked at the end.
  ASSERT_EQ(layer->GetObjectCount(), 3);
  EXPECT_EQ(layer->GetObjectAt(0)->GetFillColor()->GetARGB(), 0xFFFF0000u);
  EXPECT_EQ(layer->GetObjectAt(1)->GetFillColor()->GetARGB(), 0xFF00FF00u);
}

// Neighbouring small images are held back and joined into one. Anything that is not a matching
// tile has to release what is waiting first, or the paint order would change.
TEST_F(PageContent, SmallImagesAreGluedAndFlushedBeforeOtherObjects) {
  pdf_test::OnePage plan;
  plan.extra = {pdf_test::StreamObject(
      "/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 8",
      std::string(8 * 8 * 3, '\x7f'))};
  plan.resources = "<< /XObject << /Im 5 0 R >> >>";
  std::string row;
  // Each tile is 25 points wide and starts 25 points after the one before, at 10, 35, 60 and 85,
  // so their edges touch and the joined image is 100 points wide.
  for (int i = 0; i < 4; ++i) row += "q 25 0 0 25 " + std::to_string(10 + 25 * i) + " 10 cm /Im Do Q ";
  // A row of four tiles, a path, a lone tile, and a turned image that is
  // never offered as a tile.
  plan.content = row + "0 0 1 rg 0 150 10 10 re f q 25 0 0 25 10 100 cm /Im Do Q q 0 25 -25 0 150 100 cm /Im Do Q";
  COFD_Layer* layer = Convert(plan);
  ASSERT_TRUE(layer);
  ASSERT_EQ(layer->GetObjectCount(), 4);
  const int types[] = {OFD_OBJ_IMAGE, OFD_OBJ_PATH, OFD_OBJ_IMAGE, OFD_OBJ_IMAGE};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(layer->GetObjectAt(i)->GetType(), types[i]) << i;
  const CCA_RectF& glued = layer->GetObjectAt(0)->m_Boundary;
  EXPECT_NEAR(glued.left, 10 * kMm, 0.01);
  EXPECT_NEAR(glued.Width(), 100 * kMm, 0.01);
  EXPECT_NEAR(glued.Height(), 25 * kMm, 0.01);
  EXPECT_NEAR(layer->GetObjectAt(2)->m_Boundary.Width(), 25 * kMm, 0.01);
  // A waiting tile is handed out before a later image that is not a tile.
  EXPECT_NEAR(layer->GetObjectAt(2)->m_Boundary.top, 75 * kMm, 0.01);
  // The turned image maps x to 150 - 25y, so it covers 125 to 150 and its left edge is 125.
  EXPECT_NEAR(layer->GetObjectAt(3)->m_Boundary.left, 125 * kMm, 0.01);
}

// Joining needs neighbours that are visible and opaque. The hidden and half-transparent tiles
// break the row and stay single, while an explicit alpha of 1 is no obstacle, so the last two
// tiles merge into one that is 50 points wide.
TEST_F(PageContent, HiddenOrSeeThroughSmallImagesAreNotGlued) {
  pdf_test::OnePage plan;
  plan.catalog_extra = "/OCProperties << /OCGs [5 0 R] /D << /OFF [5 0 R] >> >>";
  plan.extra = {"<< /Type /OCG /Name (Hidden) >>",
                pdf_test::StreamObject(
                    "/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                    std::string(8 * 8 * 3, '\x7f'))};
  plan.resources =
      "<< /XObject << /Im 6 0 R >> /Properties << /off 5 0 R >> "
      "/ExtGState << /Half << /ca 0.5 >> /Whole << /ca 1 >> >> >>";
  // Five tiles in a row: plain, hidden, half see-through, with an opaque
  // alpha set, plain.
  plan.content =
      "q 25 0 0 25 10 10 cm /Im Do Q "
      "/OC /off BDC q 25 0 0 25 35 10 cm /Im Do Q EMC "
      "q /Half gs 25 0 0 25 60 10 cm /Im Do Q "
      "q /Whole gs 25 0 0 25 85 10 cm /Im Do Q "
      "q 25 0 0 25 110 10 cm /Im Do Q";
  COFD_Layer* layer = Convert(plan);
  ASSERT_TRUE(layer);
  ASSERT_EQ(layer->GetObjectCount(), 4);
  const float lefts[] = {10, 35, 60, 85};
  const float widths[] = {25, 25, 25, 50};
  const bool visible[] = {true, false, true, true};
  const int alpha[] = {255, 255, 128, 255};
  for (int i = 0; i < 4; ++i) {
    const COFD_PageObject* image = layer->GetObjectAt(i);
    EXPECT_EQ(image->GetType(), OFD_OBJ_IMAGE) << i;
    EXPECT_NEAR(image->m_Boundary.left, lefts[i] * kMm, 0.01) << i;
    EXPECT_NEAR(image->m_Boundary.Width(), widths[i] * kMm, 0.01) << i;
    EXPECT_EQ(image->m_Visible, visible[i]) << i;
    EXPECT_EQ(image->m_Alpha, alpha[i]) << i;
  }
}

// The object is built by hand and the reader has no file loaded, which isolates the conversion
// step. Convert runs first to provide the document that ConvertObject is given.
TEST_F(PageContent, ConvertObjectDropsDegenerateBoxes) {
  ASSERT_TRUE(Convert(""));
  COFD_PdfReader reader;
  pdf_engine::PageObject object;
  object.kind = pdf_engine::kKindPath;
  object.path = std::make_unique<pdf_engine::PathInfo>();
  object.path->path.AppendRect(0, 0, 10, 10);
  object.path->fill_type = pdf_engine::kFillWinding;
  object.fill.present = true;
  object.fill.rgb = 0x0000FF;
  object.box = {0, 0, 10, 10};
  std::unique_ptr<COFD_PageObject> made(reader.ConvertObject(object, document_.get(), 100, nullptr, nullptr, nullptr));
  ASSERT_TRUE(made);
  EXPECT_EQ(made->GetFillColor()->GetARGB(), 0xFF0000FFu);
  // The optional colour replaces the object's own fill completely, including its alpha of 0x80.
  const uint32_t red = 0x80FF0000u;
  made.reset(reader.ConvertObject(object, document_.get(), 100, nullptr, &red, nullptr));
  ASSERT_TRUE(made);
  EXPECT_EQ(made->GetFillColor()->GetARGB(), red);
  // A side of 0.00001 is treated like one of zero length: no object is made.
  object.box = {0, 0, 10, 0.00001};
  EXPECT_EQ(reader.ConvertObject(object, document_.get(), 100, nullptr, nullptr, nullptr), nullptr);
  object.box = {0, 0, 0, 10};
  EXPECT_EQ(reader.ConvertObject(object, document_.get(), 100, nullptr, nullptr, nullptr), nullptr);
  // The good box is put back first, so that the unknown kind is the sole reason for the null
  // result.
  object.box = {0, 0, 10, 10};
  object.kind = 9;
  EXPECT_EQ(reader.ConvertObject(object, document_.get(), 100, nullptr, nullptr, nullptr), nullptr);
}

// Besides real turns and skews, a negative horizontal scale counts as rotated, while a negative
// vertical scale does not. Off-diagonal terms have a tolerance: 0.001 counts and 0.000000001 is
// taken as zero.
TEST(PdfContentSteps, IsRotated) {
  struct Case {
    pdf_engine::Matrix m;
    bool rotated;
  } cases[] = {
      {{1, 0, 0, 1, 5, 5}, false},        {{50, 0, 0, 20, 0, 0}, false}, {{50, 0, 0, -20, 0, 20}, false},
      {{0, 1, -1, 0, 0, 0}, true},        {{1, 0.001, 0, 1, 0, 0}, true}, {{1, 0, 0.001, 1, 0, 0}, true},
      {{-50, 0, 0, 20, 0, 0}, true},      {{1, 0.000000001, 0, 1, 0, 0}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(COFD_PdfReader::IsRotated(c.m), c.rotated) << c.m.a << " " << c.m.b << " " << c.m.c << " " << c.m.d;
}

// The first number is the stroke alpha and the second the fill alpha. An image takes the fill
// alpha on the object itself. A block keeps 255 and passes both values on to its children, so that
// they are not applied at two levels.
TEST(PdfContentSteps, ApplyAlphaByObjectKind) {
  // These tests run without the fixture, so they create the context themselves. The inner braces
  // make the objects go out of scope before the context is destroyed.
  CCA_Context::Create();
  {
    COFD_ImageObject image;
    COFD_PdfReader::ApplyAlpha(&image, 255, 128);
    EXPECT_EQ(image.m_Alpha, 128);

    COFD_PageBlock block;
    auto* path = new COFD_PathObject();
    path->SetFillColor(COFD_Color::CreateFromARGB(0xFF112233u));
    block.AddObject(path);
    auto* inner = new COFD_ImageObject();
    block.AddObject(inner);
    COFD_PdfReader::ApplyAlpha(&block, 64, 128);
    EXPECT_EQ(block.m_Alpha, 255);
    EXPECT_EQ(path->m_Alpha, 255);
    EXPECT_EQ(path->GetFillColor()->GetAlpha(), 128);
    // The test gives the path a fill colour but no stroke colour, yet one with alpha 64 must be
    // there afterwards.
    EXPECT_EQ(path->GetStrokeColor()->GetAlpha(), 64);
    EXPECT_EQ(inner->m_Alpha, 128);
  }
  CCA_Context::Destroy();
}

// The boundary is mapped as a whole: 10 becomes 2*10 + 100 = 120 and 60 becomes 220. The CTM
// starts as the identity, so it ends up equal to the matrix passed in.
TEST(PdfContentSteps, TransformObjectMovesBoundaryCtmAndShadings) {
  CCA_Context::Create();
  {
    COFD_PathObject path;
    path.m_Boundary = CCA_RectF(10, 20, 30, 60);
    path.m_CTM = CCA_Matrix(1, 0, 0, 1, 0, 0);
    auto* shading = new COFD_RadialShading();
    shading->m_StartPoint = CCA_PointF(1, 2);
    shading->m_EndPoint = CCA_PointF(3, 4);
    shading->m_EndRadius = 10;
    COFD_Color* color = COFD_Color::CreateFromARGB(0xFF000000u);
    color->SetShading(shading);
    path.SetFillColor(color);
    COFD_PdfReader::TransformObject(&path, CCA_Matrix(2, 0, 0, 2, 100, 100));
    EXPECT_FLOAT_EQ(path.m_Boundary.left, 120);
    EXPECT_FLOAT_EQ(path.m_Boundary.top, 140);
    EXPECT_FLOAT_EQ(path.m_Boundary.right, 160);
    EXPECT_FLOAT_EQ(path.m_Boundary.bottom, 220);
    EXPECT_FLOAT_EQ(path.m_CTM.a, 2);
    EXPECT_FLOAT_EQ(path.m_CTM.e, 100);
    // Shading points are scaled but not moved: x = 1 becomes 2 and not 102. The radius grows by
    // the same factor, from 10 to 20.
    EXPECT_FLOAT_EQ(shading->m_StartPoint.x, 2);
    EXPECT_FLOAT_EQ(shading->m_EndPoint.y, 8);
    EXPECT_NEAR(shading->m_EndRadius, 20, 0.001);
  }
  CCA_Context::Destroy();
}

}  // namespace
