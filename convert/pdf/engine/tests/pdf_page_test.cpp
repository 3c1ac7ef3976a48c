// The page level as a table of small hand-written content streams: kinds,
// boxes, matrices and the state each object carries.
#include "pdf/engine/pdf_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf_page_fixture.h"

namespace {

using pdf_engine::Matrix;
using pdf_engine::ObjectList;
using pdf_engine::PageObject;
using pdf_engine::Rect;
using pdf_test::OnePage;
using pdf_test::PdfPageTest;
using pdf_test::StreamObject;

// Edges go in the order left, bottom, right, top and may differ by 1e-6. The checks are EXPECT, so
// one wrong edge still lets the others report. A failure names a line in this helper rather than
// the caller, which is why the table tests wrap their rows in SCOPED_TRACE.
void ExpectRect(const Rect& r, double l, double b, double rt, double t) {
  EXPECT_NEAR(r.left, l, 1e-6);
  EXPECT_NEAR(r.bottom, b, 1e-6);
  EXPECT_NEAR(r.right, rt, 1e-6);
  EXPECT_NEAR(r.top, t, 1e-6);
}

// Entries follow the PDF order: x' = a*x + c*y + e and y' = b*x + d*y + f. Passing {} compares
// against a default Matrix, which the tests use where no cm has changed the matrix.
void ExpectMatrix(const Matrix& m, const Matrix& want) {
  EXPECT_NEAR(m.a, want.a, 1e-6);
  EXPECT_NEAR(m.b, want.b, 1e-6);
  EXPECT_NEAR(m.c, want.c, 1e-6);
  EXPECT_NEAR(m.d, want.d, 1e-6);
  EXPECT_NEAR(m.e, want.e, 1e-6);
  EXPECT_NEAR(m.f, want.f, 1e-6);
}

// Collects the point flags in path order, so a test can compare the whole shape at once. It
// dereferences obj.path without a check, so the caller has to assert the pointer first.
std::vector<int> Flags(const PageObject& obj) {
  std::vector<int> flags;
  for (const auto& p : obj.path->path.points()) flags.push_back(p.flag);
  return flags;
}

// One row: a stream that paints a single path, and what the resulting object must hold.
struct PathCase {
  const char* content;
  // The painted extent in page space, with half the line width added on each side when stroked.
  // For the 4 w row, 0..10 scaled by 2 and moved by 5 gives 5..25. The half width 2 becomes 4
  // under the same scale, hence 1..29.
  Rect box;
  Matrix matrix;
  // In these rows 6 starts a subpath, 2 is a line and 4 a curve point, with three 4s to each
  // curve. A closing line shows as 3, which is 2 plus 1. If the last line already ends on the
  // start, that line takes the 3 and no point is added, so both triangle rows give the same flags.
  std::vector<int> flags;
  // 0 for no fill (S, s), 1 for even-odd (the starred operators) and 2 for winding (f, F, B).
  int fill_type;
  bool stroke;
};

// The v and y rows differ in which control point is left out. With v the current point serves as
// the first control point, with y the end point serves as the second; both still yield three curve
// points. The v row is stroked at the default width 1, so its 1..7 by 2..8 grows by 0.5 to
// 0.5..7.5 by 1.5..8.5.
TEST_F(PdfPageTest, PathsCarryBoxMatrixFlagsAndPaintMode) {
  const std::vector<PathCase> cases = {
      // the triangle gets a closing line onto its start
      {"0 0 m 10 0 l 10 10 l h f", {0, 0, 10, 10}, {}, {6, 2, 2, 3}, 2, false},
      {"0 0 m 10 0 l 10 10 l 0 0 l h f*",
       {0, 0, 10, 10},
       {},
       {6, 2, 2, 3},
       1,
       false},
      {"2 0 0 2 5 5 cm 4 w 0 0 10 10 re S",
       {1, 1, 29, 29},
       {2, 0, 0, 2, 5, 5},
       {6, 2, 2, 2, 3},
       0,
       true},
      {"0 0 m 10 0 10 10 0 10 c h B",
       {-0.5, -0.5, 10.5, 10.5},
       {},
       {6, 4, 4, 4, 3},
       2,
       true},
      {"0 0 m 10 0 10 10 0 0 c s",
       {-0.5, -0.5, 10.5, 10.5},
       {},
       {6, 4, 4, 4, 1},
       0,
       true},
      {"1 2 m 5 6 7 8 v b*",
       {0.5, 1.5, 7.5, 8.5},
       {},
       {6, 4, 4, 4, 3},
       1,
       true},
      {"1 2 m 5 6 7 8 y F", {1, 2, 7, 8}, {}, {6, 4, 4, 4}, 2, false},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.content);
    const ObjectList& objects = Objects(c.content);
    // An ASSERT leaves the whole test function, so a row with the wrong object count also stops
    // the rows after it. It has to come before objects[0] is read.
    ASSERT_EQ(objects.size(), 1u);
    const PageObject& obj = *objects[0];
    EXPECT_EQ(obj.kind, pdf_engine::kKindPath);
    ExpectRect(obj.box, c.box.left, c.box.bottom, c.box.right, c.box.top);
    ExpectMatrix(obj.matrix, c.matrix);
    // Flags and the two checks after it read through this pointer.
    ASSERT_TRUE(obj.path);
    EXPECT_EQ(Flags(obj), c.flags);
    EXPECT_EQ(obj.path->fill_type, c.fill_type);
    EXPECT_EQ(obj.path->stroke, c.stroke);
    // No row uses W or W*, so the clip must stay unset rather than hold some page-sized default.
    EXPECT_FALSE(obj.clip);
    EXPECT_TRUE(obj.visible);
  }
}

// The operator n drops the path it ends, and neither an empty stream nor one with only q, Q and a
// comment may leave an object behind.
TEST_F(PdfPageTest, EndingAPathWithoutPaintMakesNoObject) {
  EXPECT_TRUE(Objects("0 0 m 10 10 l n").empty());
  EXPECT_TRUE(Objects("").empty());
  EXPECT_TRUE(Objects("q Q % only a comment\n").empty());
}

// Families here are 1 for gray, 2 for RGB and 3 for CMYK. The colours are packed as 0xRRGGBB, so 1
// 0 0 rg gives 0xFF0000.
struct ColorCase {
  const char* content;
  int fill_family, fill_rgb, stroke_family, stroke_rgb;
};

// The empty first row fixes the starting state: black in the gray family for both fill and stroke.
// In CMYK four zeros mean no ink, so that row expects white, not black.
TEST_F(PdfPageTest, ColoursKeepFamilyAndEightBitRgb) {
  const std::vector<ColorCase> cases = {
      {"", 1, 0x000000, 1, 0x000000},
      {"1 0 0 rg 0 0 1 RG", 2, 0xFF0000, 2, 0x0000FF},
      {"1 g 0 G", 1, 0xFFFFFF, 1, 0x000000},
      {"0 0 0 0 k 0 0 0 0 K", 3, 0xFFFFFF, 3, 0xFFFFFF},
      {"/DeviceRGB cs 0 1 0 sc /DeviceGray CS 1 SC", 2, 0x00FF00, 1, 0xFFFFFF},
      {"/CS1 cs 0 0 1 scn", 2, 0x0000FF, 1, 0},
      // q/Q restores the colour
      {"q 1 0 0 rg Q", 1, 0x000000, 1, 0x000000},
  };
  for (const ColorCase& c : cases) {
    SCOPED_TRACE(c.content);
    // The row only sets colours; the appended rectangle is what carries them, and B paints both
    // fill and stroke so one object shows both. The leading space keeps the last operator of the
    // row apart from the first number. /CS1 resolves through the resources to DeviceRGB, hence
    // family 2 in its row.
    const ObjectList& objects =
        Objects(std::string(c.content) + " 0 0 5 5 re B",
                "<< /ColorSpace << /CS1 /DeviceRGB >> >>");
    ASSERT_EQ(objects.size(), 1u);
    const PageObject& obj = *objects[0];
    EXPECT_TRUE(obj.fill.present);
    EXPECT_EQ(obj.fill.family, c.fill_family);
    EXPECT_EQ(obj.fill.rgb, c.fill_rgb);
    EXPECT_EQ(obj.stroke.family, c.stroke_family);
    EXPECT_EQ(obj.stroke.rgb, c.stroke_rgb);
    EXPECT_FALSE(obj.fill.pattern);
  }
}

// Four objects trace the graphics state through direct operators, a gs with only alpha, a gs with
// only line settings inside q, and the state after Q.
TEST_F(PdfPageTest, LineStateAndAlphaFollowOperatorsAndGraphicsStates) {
  // GS0 holds nothing but alpha and GS1 nothing but line settings, so a check on one group cannot
  // pass because of the other.
  const std::string res =
      "<< /ExtGState << /GS0 << /ca 0.5 /CA 0.25 >> "
      "/GS1 << /LW 7 /LC 2 /LJ 1 /ML 4 /D [[1 2] 3] >> >> >>";
  const ObjectList& objects = Objects(
      "3 w 1 J 2 j 5 M [3] 0.5 d 0 0 5 5 re S "
      "/GS0 gs 0 0 5 5 re f "
      "q /GS1 gs 0 0 5 5 re S Q 0 0 5 5 re S",
      res);
  ASSERT_EQ(objects.size(), 4u);
  const auto& first = *objects[0];
  EXPECT_DOUBLE_EQ(first.line.width, 3);
  EXPECT_EQ(first.line.cap, 1);
  EXPECT_EQ(first.line.join, 2);
  EXPECT_DOUBLE_EQ(first.line.miter_limit, 5);
  EXPECT_EQ(first.line.dash, std::vector<double>({3}));
  EXPECT_DOUBLE_EQ(first.line.dash_phase, 0.5);
  // Alpha is unset until a gs supplies it, which is different from being set to 1.
  EXPECT_FALSE(first.fill_alpha);
  EXPECT_FALSE(first.stroke_alpha);

  const auto& second = *objects[1];
  // Both optionals are checked before they are dereferenced below. /ca goes to the fill and /CA to
  // the stroke.
  ASSERT_TRUE(second.fill_alpha && second.stroke_alpha);
  EXPECT_DOUBLE_EQ(*second.fill_alpha, 0.5);
  EXPECT_DOUBLE_EQ(*second.stroke_alpha, 0.25);

  // GS1 replaces the width, cap, join, miter limit and dash set by the operators. Its /D entry
  // nests the dash array before the phase, so [[1 2] 3] means dashes 1 and 2 with phase 3.
  const auto& third = *objects[2];
  EXPECT_DOUBLE_EQ(third.line.width, 7);
  EXPECT_EQ(third.line.cap, 2);
  EXPECT_EQ(third.line.join, 1);
  EXPECT_DOUBLE_EQ(third.line.miter_limit, 4);
  EXPECT_EQ(third.line.dash, std::vector<double>({1, 2}));
  EXPECT_DOUBLE_EQ(third.line.dash_phase, 3);

  // after Q: the state before q, alpha of GS0 still set
  const auto& fourth = *objects[3];
  // Back from 7 to 3, because GS1 was applied inside q and Q. The alpha stays at 0.5, because GS0
  // was applied before q.
  EXPECT_DOUBLE_EQ(fourth.line.width, 3);
  ASSERT_TRUE(fourth.fill_alpha);
  EXPECT_DOUBLE_EQ(*fourth.fill_alpha, 0.5);
}

// Object 0 is painted before any clip, 1 and 2 under the first, 3 under both, and 4 after Q has
// dropped them.
TEST_F(PdfPageTest, ObjectsUnderOneClipShareOneNode) {
  const ObjectList& objects = Objects(
      "0 0 1 1 re f "
      "q 0 0 50 50 re W n 0 0 10 10 re f 5 5 10 10 re f "
      "2 0 0 2 0 0 cm 0 0 10 10 re W* n 1 1 2 2 re f Q "
      "0 0 1 1 re f");
  ASSERT_EQ(objects.size(), 5u);
  EXPECT_FALSE(objects[0]->clip);
  ASSERT_TRUE(objects[1]->clip);
  // This compares the pointers, not the contents: a caller can tell that two objects are under the
  // same clip without comparing paths.
  EXPECT_EQ(objects[1]->clip, objects[2]->clip);
  const pdf_engine::Clip& clip = *objects[1]->clip;
  ASSERT_EQ(clip.paths.size(), 1u);
  EXPECT_EQ(clip.paths[0].fill_type, pdf_engine::kFillWinding);
  ExpectRect(clip.paths[0].path.Bounds(), 0, 0, 50, 50);
  EXPECT_TRUE(clip.texts.empty());

  // a second clip makes a new node listing both, its path in page space
  ASSERT_TRUE(objects[3]->clip);
  // The node of object 1 must not be extended in place, since objects already delivered still
  // point to it.
  EXPECT_NE(objects[3]->clip, objects[1]->clip);
  ASSERT_EQ(objects[3]->clip->paths.size(), 2u);
  EXPECT_EQ(objects[3]->clip->paths[1].fill_type, pdf_engine::kFillEvenOdd);
  // The rectangle is 10 by 10 when W* reads it under a scale of 2, so its far corner lies at 2 x
  // 10 = 20.
  ExpectRect(objects[3]->clip->paths[1].path.Bounds(), 0, 0, 20, 20);
  // the first node is left as it was
  EXPECT_EQ(objects[1]->clip->paths.size(), 1u);
  EXPECT_FALSE(objects[4]->clip);
}

// W only marks the current path as a clip; it takes effect once the painting operator has
// finished. So the rectangle that defines the clip is itself painted unclipped, and the next one
// is the first to carry it.
TEST_F(PdfPageTest, ClipAppliesAfterThePaintThatEndsItsPath) {
  const ObjectList& objects = Objects("0 0 5 5 re W f 0 0 1 1 re f");
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_FALSE(objects[0]->clip);
  ASSERT_TRUE(objects[1]->clip);
}

TEST_F(PdfPageTest, HiddenOptionalContentIsDeliveredInvisible) {
  OnePage page;
  // Only object 5 is listed under /OFF, so group 5 is hidden and group 6 keeps the default state,
  // on.
  page.catalog_extra =
      "/OCProperties << /OCGs [5 0 R 6 0 R] /D << /OFF [5 0 R] >> >>";
  page.resources =
      "<< /Properties << /off 5 0 R /on 6 0 R >> "
      "/XObject << /Im 7 0 R /Fm 8 0 R >> >>";
  // Entries become objects 5, 6, 7 and so on in this order, as the references in the resources and
  // the /OC keys expect. Inserting or reordering an entry shifts those numbers.
  page.extra = {
      "<< /Type /OCG /Name (hidden) >>",
      "<< /Type /OCG /Name (shown) >>",
      StreamObject("/Type /XObject /Subtype /Image /Width 1 /Height 1 "
                   "/ColorSpace /DeviceGray /BitsPerComponent 8 /OC 5 0 R",
                   "\x7f"),
      StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 10 10] "
                   "/OC 5 0 R",
                   "0 0 1 1 re f"),
  };
  // In the fourth line the inner EMC closes only /Tag, so the rectangle after it is still inside
  // /off and must stay hidden.
  page.content =
      "/OC /off BDC 0 0 5 5 re f EMC "
      "/OC /on BDC 0 0 5 5 re f EMC "
      "/Span << /ActualText (x) >> BDC 0 0 5 5 re f EMC "
      "/OC /off BDC /Tag BMC 0 0 5 5 re f EMC 0 0 5 5 re f EMC "
      "0 0 5 5 re f /Im Do /Fm Do";
  const ObjectList& objects = Open(page).objects;
  ASSERT_EQ(objects.size(), 8u);
  // The field marked tells whether optional or marked content applied to the object, apart from
  // whether it is visible.
  struct Want {
    bool visible, marked;
  };
  // Rows follow the paint order. Entry 5 is the one plain rectangle outside any marked content.
  // The last two are the image and the form: they sit outside BDC as well, yet count as marked
  // because of the /OC key in their own dictionaries.
  const Want want[] = {{false, true}, {true, true},  {true, true},
                       {false, true}, {false, true}, {true, false},
                       {false, true}, {false, true}};
  for (size_t i = 0; i < objects.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(objects[i]->visible, want[i].visible);
    EXPECT_EQ(objects[i]->marked, want[i].marked);
  }
  // the hidden form's content is hidden too
  ASSERT_TRUE(objects[7]->form);
  // The rectangle has no /OC of its own and takes its hidden state from the form around it.
  ASSERT_EQ(objects[7]->form->objects.size(), 1u);
  EXPECT_FALSE(objects[7]->form->objects[0]->visible);
}

TEST_F(PdfPageTest, FormsNestWithTheirOwnObjectLists) {
  OnePage page;
  page.resources = "<< /XObject << /X1 5 0 R >> >>";
  // X2 is named only in the /Resources of object 5, so finding it shows that a form's own
  // resources are used for its content. Object 6 has none.
  page.extra = {
      StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 100 100] "
                   "/Matrix [2 0 0 2 0 0] /Resources << /XObject << /X2 6 0 R "
                   ">> >>",
                   "0 0 10 10 re f /X2 Do"),
      StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 5 5]",
                   "1 0 0 rg 0 0 1 1 re f"),
  };
  page.content = "0 0 1 rg 1 0 0 1 10 10 cm /X1 Do /X1 Do";
  const ObjectList& objects = Open(page).objects;
  ASSERT_EQ(objects.size(), 2u);
  const PageObject& outer = *objects[0];
  EXPECT_EQ(outer.kind, pdf_engine::kKindForm);
  ASSERT_TRUE(outer.form);
  // The form matrix applies first and the CTM second. The point 10 10 becomes 20 20 and then 30
  // 30.
  ExpectMatrix(outer.matrix, {2, 0, 0, 2, 10, 10});
  ExpectMatrix(outer.form->form_matrix, {2, 0, 0, 2, 0, 0});
  ExpectRect(outer.form->bbox, 0, 0, 100, 100);
  EXPECT_EQ(outer.form->object_number, 5);
  // content 0..10 in form space, through the form matrix and the CTM
  ExpectRect(outer.box, 10, 10, 30, 30);

  const ObjectList& inside = outer.form->objects;
  ASSERT_EQ(inside.size(), 2u);
  EXPECT_EQ(inside[0]->kind, pdf_engine::kKindPath);
  // Objects in a form are given in form space, so their matrix starts afresh; the placement is
  // kept once, in outer.matrix.
  ExpectMatrix(inside[0]->matrix, {});
  EXPECT_EQ(inside[0]->fill.rgb, 0x0000FF);  // the colour at Do
  ASSERT_TRUE(inside[0]->clip);              // the BBox
  ASSERT_EQ(inside[1]->kind, pdf_engine::kKindForm);
  const ObjectList& innermost = inside[1]->form->objects;
  ASSERT_EQ(innermost.size(), 1u);
  // The inner form sets red itself, which replaces the blue it would otherwise have from the page.
  EXPECT_EQ(innermost[0]->fill.rgb, 0xFF0000);
  // the same form painted twice gives a second, separate copy
  EXPECT_NE(objects[1]->form->objects[0], inside[0]);
  EXPECT_EQ(objects[1]->form->objects.size(), 2u);
}

// The alpha belongs to the form as a whole. If the content carried it too, a painter applying both
// would reach 0.5 x 0.5 = 0.25.
TEST_F(PdfPageTest, FormContentLeavesTransparencyToTheFormObject) {
  OnePage page;
  page.resources =
      "<< /XObject << /X1 5 0 R >> /ExtGState << /G << /ca 0.5 >> >> >>";
  page.extra = {
      StreamObject("/Subtype /Form /BBox [0 0 10 10]", "0 0 1 1 re f")};
  page.content = "/G gs /X1 Do";
  const ObjectList& objects = Open(page).objects;
  ASSERT_EQ(objects.size(), 1u);
  ASSERT_TRUE(objects[0]->fill_alpha);
  EXPECT_DOUBLE_EQ(*objects[0]->fill_alpha, 0.5);
  EXPECT_FALSE(objects[0]->form->objects[0]->fill_alpha);
}

TEST_F(PdfPageTest, InlineImagesAreObjectsAndTheStreamGoesOn) {
  // Three ways to find the end of the data: computed from the dictionary (2 x 2 gray pixels of 8
  // bits are 4 bytes), from the end mark of the hex filter, and from /L. The closing rectangle
  // shows that parsing went on at the right place.
  const ObjectList& objects = Objects(
      "q 10 0 0 20 5 5 cm BI /W 2 /H 2 /CS /G /BPC 8 ID \x01 EI EI Q "
      "q BI /W 1 /H 1 /CS /RGB /BPC 8 /F /AHx ID 0a0b0c> EI Q "
      "q BI /W 3 /H 1 /IM true /F [/Fl] /L 4 ID EI\nx EI Q "
      "0 0 1 1 re f");
  ASSERT_EQ(objects.size(), 4u);
  const PageObject& first = *objects[0];
  EXPECT_EQ(first.kind, pdf_engine::kKindImage);
  // An image fills the unit square, so the box runs from 5 to 5 + 10 across and from 5 to 5 + 20
  // up.
  ExpectRect(first.box, 5, 5, 15, 25);
  ExpectMatrix(first.matrix, {10, 0, 0, 20, 5, 5});
  const pdf_engine::Image& image = *first.image->image;
  EXPECT_TRUE(image.is_inline());
  EXPECT_EQ(image.object_number(), -1);
  EXPECT_EQ(image.width(), 2);
  EXPECT_EQ(image.height(), 2);
  EXPECT_EQ(image.bits_per_component(), 8);
  // the length comes from the dictionary: "EI" inside the data is data
  EXPECT_EQ(image.inline_data(), "\x01 EI");

  const pdf_engine::Image& hex = *objects[1]->image->image;
  // The data is kept as written, still in hex and with its end mark, while the short filter name
  // AHx is given in full.
  EXPECT_EQ(hex.inline_data(), "0a0b0c>");
  EXPECT_EQ(hex.filters(), std::vector<std::string>({"ASCIIHexDecode"}));

  const pdf_engine::Image& mask = *objects[2]->image->image;
  EXPECT_TRUE(mask.is_mask());
  EXPECT_EQ(mask.inline_data(), "EI\nx");
  EXPECT_EQ(mask.filters(), std::vector<std::string>({"FlateDecode"}));

  EXPECT_EQ(objects[3]->kind, pdf_engine::kKindPath);
}

TEST_F(PdfPageTest, ImageXObjectsAndShadingsHaveBoxesAndHandles) {
  OnePage page;
  page.resources =
      "<< /XObject << /Im1 5 0 R >> /Shading << /Sh1 6 0 R >> "
      "/Pattern << /P1 << /PatternType 2 /Shading 6 0 R >> >> >>";
  page.extra = {
      StreamObject("/Type /XObject /Subtype /Image /Width 4 /Height 3 "
                   "/ColorSpace /DeviceRGB /BitsPerComponent 8 "
                   "/Filter /FlateDecode",
                   "xx"),
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] "
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] "
      "/N 1 >> >>",
  };
  // The first sh runs under a clip, the second without one, and the last line fills a rectangle
  // with a shading pattern.
  page.content =
      "q 20 0 0 10 30 40 cm /Im1 Do Q "
      "q 0 0 50 40 re W n /Sh1 sh Q /Sh1 sh "
      "/Pattern cs /P1 scn 0 0 5 5 re f";
  const ObjectList& objects = Open(page).objects;
  ASSERT_EQ(objects.size(), 4u);
  const PageObject& im = *objects[0];
  EXPECT_EQ(im.kind, pdf_engine::kKindImage);
  ExpectRect(im.box, 30, 40, 50, 50);
  const pdf_engine::Image& image = *im.image->image;
  EXPECT_FALSE(image.is_inline());
  EXPECT_EQ(image.object_number(), 5);
  EXPECT_EQ(image.width(), 4);
  EXPECT_EQ(image.height(), 3);
  EXPECT_EQ(image.filters(), std::vector<std::string>({"FlateDecode"}));

  EXPECT_EQ(objects[1]->kind, pdf_engine::kKindShading);
  EXPECT_EQ(objects[1]->shading->shading->type(), 2);
  // sh has no path of its own and paints the current clip area, so the box is that of the clip.
  ExpectRect(objects[1]->box, 0, 0, 50, 40);
  ExpectRect(objects[2]->box, 0, 0, 200, 200);  // no clip: the page

  const pdf_engine::Color& fill = objects[3]->fill;
  EXPECT_EQ(fill.family, pdf_engine::kFamilyPattern);
  // A shading has no single colour to report, and -1 cannot be mistaken for a packed one.
  EXPECT_EQ(fill.rgb, -1);
  ASSERT_TRUE(fill.pattern);
  EXPECT_EQ(fill.pattern->type(), 2);
  // Only a tiling pattern has a content stream to turn into objects, so a shading pattern gives an
  // empty list.
  EXPECT_TRUE(pdf_engine::PatternObjects(*doc_, *fill.pattern).empty());
}

TEST_F(PdfPageTest, UncolouredPatternsKeepTheirUnderColour) {
  OnePage page;
  page.resources =
      "<< /ColorSpace << /PCS [/Pattern /DeviceRGB] >> "
      "/Pattern << /T 5 0 R >> >>";
  page.extra = {StreamObject(
      "/PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 4 4] /XStep 4 "
      "/YStep 4 /Matrix [1 0 0 1 2 3] /Resources << >>",
      "0 0 2 2 re f")};
  // scn takes the colour components first and the pattern name last. Fill and stroke use the same
  // pattern with different colours, which must not mix.
  page.content = "/PCS cs 1 0 0 /T scn /PCS CS 0 1 0 /T SCN 0 0 5 5 re B";
  const ObjectList& objects = Open(page).objects;
  ASSERT_EQ(objects.size(), 1u);
  for (const pdf_engine::Color* color :
       {&objects[0]->fill, &objects[0]->stroke}) {
    EXPECT_EQ(color->family, pdf_engine::kFamilyPattern);
    ASSERT_TRUE(color->pattern);
    EXPECT_EQ(color->pattern->type(), 1);
    EXPECT_EQ(color->pattern->paint_type(), 2);
    EXPECT_DOUBLE_EQ(color->pattern->matrix().f, 3);
    // The three components are those of the underlying /DeviceRGB, without the pattern name.
    EXPECT_EQ(color->components.size(), 3u);
  }
  EXPECT_EQ(objects[0]->fill.rgb, 0xFF0000);
  EXPECT_EQ(objects[0]->stroke.rgb, 0x00FF00);

  // the cell's content, clipped to the pattern's BBox
  ObjectList cell =
      pdf_engine::PatternObjects(*doc_, *objects[0]->fill.pattern);
  ASSERT_EQ(cell.size(), 1u);
  // The box is in pattern space: the /Matrix offset of 2 3 is not applied here.
  ExpectRect(cell[0]->box, 0, 0, 2, 2);
  ASSERT_TRUE(cell[0]->clip);
  ExpectRect(cell[0]->clip->paths[0].path.Bounds(), 0, 0, 4, 4);
}

TEST_F(PdfPageTest, PageCarriesItsGeometry) {
  OnePage page;
  // The string also carries the page entries that follow the media box, as a way to add a crop box
  // and a rotation.
  page.media_box = "[0 0 300 400] /CropBox [10 20 110 220] /Rotate 90";
  const pdf_engine::Page& opened = Open(page);
  EXPECT_EQ(opened.index, 0);
  // The crop box is 100 wide and 200 high, and the quarter turn swaps the two.
  EXPECT_DOUBLE_EQ(opened.size.width, 200);
  EXPECT_DOUBLE_EQ(opened.size.height, 100);
  ExpectRect(opened.crop_box, 10, 20, 110, 220);
  // This gives x' = y - 20 and y' = 110 - x. The crop corner 10 20 goes to 0 100 and the corner
  // 110 220 to 200 0, so the turned page starts at the origin.
  ExpectMatrix(opened.page_matrix, {0, -1, 1, 0, -20, 110});
  ASSERT_TRUE(doc_);
  // Page indexes count from 0 and this document has one page, so both neighbours of 0 must fail to
  // open.
  EXPECT_FALSE(pdf_engine::OpenPage(*doc_, 1));
  EXPECT_FALSE(pdf_engine::OpenPage(*doc_, -1));
}

TEST_F(PdfPageTest, FormsFallBackOnThePageResourcesAndNeedABBox) {
  OnePage page;
  page.resources =
      "<< /XObject << /X 5 0 R /NoBox 6 0 R >> "
      "/ColorSpace << /Mine /DeviceRGB >> >>";
  page.extra = {
      StreamObject("/Subtype /Form /BBox [0 0 10 10]",
                   "/Mine cs 0 1 0 sc 0 0 1 1 re f"),
      StreamObject("/Subtype /Form", "0 0 1 1 re f"),
  };
  page.content = "/X Do /NoBox Do";
  const ObjectList& objects = Open(page).objects;
  // /NoBox leaves a trace line instead of an object, and the form before it is still delivered.
  ASSERT_EQ(objects.size(), 1u);
  ASSERT_EQ(objects[0]->form->objects.size(), 1u);
  // The form has no /Resources, so /Mine can only have come from those of the page.
  EXPECT_EQ(objects[0]->form->objects[0]->fill.rgb, 0x00FF00);
  EXPECT_TRUE(TraceHas("without a usable /BBox"));
}

TEST_F(PdfPageTest, AShadingsOwnBoxNarrowsWhatItPaints) {
  const ObjectList& objects = Objects(
      "2 0 0 2 0 0 cm /S sh",
      "<< /Shading << /S << /ShadingType 3 /ColorSpace /DeviceGray "
      "/Coords [0 0 0 0 0 5] /BBox [1 1 6 4] /Function << /FunctionType 2 "
      "/Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >> >> >>");
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0]->shading->shading->type(), 3);
  Rect own;
  ASSERT_TRUE(objects[0]->shading->shading->bbox(&own));
  // The box read from the shading is in its own space. The object's box below is the same one
  // scaled by 2: 1..6 by 1..4 becomes 2..12 by 2..8.
  ExpectRect(own, 1, 1, 6, 4);
  ExpectRect(objects[0]->box, 2, 2, 12, 8);
  ExpectMatrix(objects[0]->matrix, {2, 0, 0, 2, 0, 0});
}

}  // namespace
