// Text objects: font, size, matrices, render mode and character origins;
// text in clipping modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/engine/pdf_page.h"
#include "pdf_page_fixture.h"

namespace {

using pdf_engine::ObjectList;
using pdf_engine::PageObject;
using pdf_engine::TextChar;
using pdf_test::PdfPageTest;

// The font has no /Widths, so the expected positions rest on the standard widths of Helvetica.
const char kFonts[] =
    "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
    ">> >> >>";

// Helvetica advance widths in thousandths of the size.
constexpr double kA = 667, kB = 667, kSpace = 278;

// Each expected character is a code with its x and y, measured from the start of the text object
// before the text matrix applies. Code -1 stands for a TJ gap.
struct TextCase {
  const char* content;
  std::vector<TextChar> chars;
};

// At size 10 an A advances 667 / 1000 x 10 = 6.67. Tc adds 2 to that, 50 Tz halves it to 3.335,
// and Tw adds its 3 only after the space, so B lands at 9.45 + 3 = 12.45. TJ numbers are
// subtracted in thousandths of the size: -500 moves B forward by 5, 250 pulls it back by 2.5.
TEST_F(PdfPageTest, CharactersSitAfterSpacingAndScalingBeforeTheMatrix) {
  const std::vector<TextCase> cases = {
      {"(AB) Tj", {{65, 0, 0}, {66, kA / 100, 0}}},
      {"2 Tc (AB) Tj", {{65, 0, 0}, {66, kA / 100 + 2, 0}}},
      {"50 Tz (AB) Tj", {{65, 0, 0}, {66, kA / 200, 0}}},
      {"3 Tw (A B) Tj",
       {{65, 0, 0}, {32, kA / 100, 0}, {66, (kA + kSpace) / 100 + 3, 0}}},
      {"4 Ts (A) Tj", {{65, 0, 4}}},
      // a TJ number leaves a gap entry where the gap starts
      {"[(A) -500 (B)] TJ",
       {{65, 0, 0}, {-1, kA / 100, 0}, {66, kA / 100 + 5, 0}}},
      {"[(A) 250 (B)] TJ",
       {{65, 0, 0}, {-1, kA / 100, 0}, {66, kA / 100 - 2.5, 0}}},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.content);
    // The 100 50 of Tm must not show up in the expected positions, which start at 0; it belongs to
    // the object's matrix.
    const ObjectList& objects = Objects(
        std::string("BT /F1 10 Tf 1 0 0 1 100 50 Tm ") + c.content + " ET",
        kFonts);
    ASSERT_EQ(objects.size(), 1u);
    const PageObject& obj = *objects[0];
    EXPECT_EQ(obj.kind, pdf_engine::kKindText);
    ASSERT_TRUE(obj.text);
    // The lengths must match before the loop indexes both lists by the same i.
    ASSERT_EQ(obj.text->chars.size(), c.chars.size());
    for (size_t i = 0; i < c.chars.size(); ++i) {
      EXPECT_EQ(obj.text->chars[i].code, c.chars[i].code) << i;
      EXPECT_NEAR(obj.text->chars[i].x, c.chars[i].x, 1e-6) << i;
      EXPECT_NEAR(obj.text->chars[i].y, c.chars[i].y, 1e-6) << i;
    }
  }
}

TEST_F(PdfPageTest, TextObjectsCarryFontSizeModeAndMatrices) {
  const ObjectList& objects = Objects(
      "2 0 0 2 0 0 cm BT /F1 12 Tf 3 Tr 1 0 0 1 10 20 Tm (A) Tj "
      "5 -6 Td (B) Tj (C) ' ET",
      kFonts);
  ASSERT_EQ(objects.size(), 3u);
  const PageObject& first = *objects[0];
  ASSERT_TRUE(first.text->font);
  EXPECT_EQ(first.text->font->base_name(), "Helvetica");
  EXPECT_FALSE(first.text->font->is_type3());
  EXPECT_DOUBLE_EQ(first.text->font_size, 12);
  // Mode 3 paints nothing, yet the text is still delivered, so a caller that wants only visible
  // text has to look at the mode.
  EXPECT_EQ(first.text->render_mode, 3);
  // text matrix, then the CTM
  EXPECT_DOUBLE_EQ(first.matrix.a, 2);
  // Tm places the text at 10 20 and the CTM doubles it to 20 40.
  EXPECT_DOUBLE_EQ(first.matrix.e, 20);
  EXPECT_DOUBLE_EQ(first.matrix.f, 40);
  EXPECT_DOUBLE_EQ(first.text->state_matrix.a, 2);
  // state_matrix is the CTM alone, so the offset from Tm is absent here.
  EXPECT_DOUBLE_EQ(first.text->state_matrix.e, 0);
  // box: advance by the ascent and descent, in page space
  EXPECT_NEAR(first.box.left, 20, 1e-6);
  // The advance of 667 x 12 / 1000 = 8.004 doubles under the CTM, so the right edge is at 36.008.
  EXPECT_NEAR(first.box.right, 20 + 2 * kA * 12 / 1000, 1e-6);
  EXPECT_LT(first.box.bottom, 40);
  EXPECT_GT(first.box.top, 40);

  // Td moves from the line start, not from where A ended
  EXPECT_DOUBLE_EQ(objects[1]->matrix.e, 2 * 15);
  EXPECT_DOUBLE_EQ(objects[1]->matrix.f, 2 * 14);
  // one font object, one handle
  EXPECT_EQ(objects[1]->text->font, first.text->font);
  // ' starts the next line (leading 0 here: the same line start)
  EXPECT_DOUBLE_EQ(objects[2]->matrix.e, 2 * 15);
}

// TD moves the line and also sets the leading to the negated y, here 14. Each later line then
// drops by it: 700 - 14 = 686, T* gives 672 and the double quote 658. The quote operator takes
// word spacing first and character spacing second.
TEST_F(PdfPageTest, LeadingMovesLinesAndQuoteSetsSpacing) {
  const ObjectList& objects = Objects(
      "BT /F1 10 Tf 0 700 Td 0 -14 TD (A) Tj T* (B) Tj 1 2 (C) \" ET", kFonts);
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_DOUBLE_EQ(objects[0]->matrix.f, 686);
  EXPECT_DOUBLE_EQ(objects[0]->text->leading, 14);
  EXPECT_DOUBLE_EQ(objects[1]->matrix.f, 672);
  EXPECT_DOUBLE_EQ(objects[2]->matrix.f, 658);
  EXPECT_DOUBLE_EQ(objects[2]->text->word_space, 1);
  EXPECT_DOUBLE_EQ(objects[2]->text->char_space, 2);
}

// The first string comes before any Tf and the second after a Tf with an unknown name. Both are
// dropped, and the rectangle after them must still arrive.
TEST_F(PdfPageTest, TextWithoutFontIsSkippedWithATraceLine) {
  const ObjectList& objects =
      Objects("BT (A) Tj /Nope 10 Tf (B) Tj ET 0 0 1 1 re f", kFonts);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0]->kind, pdf_engine::kKindPath);
  EXPECT_TRUE(TraceHas("without a font"));
  EXPECT_TRUE(TraceHas("'Nope'"));
}

// Modes 4 to 7 add the glyphs to the clip, but only when ET ends the text block. That is why B is
// not clipped by A, while the rectangle after ET is clipped by both.
TEST_F(PdfPageTest, ClippingTextJoinsTheClipInGroups) {
  const ObjectList& objects = Objects(
      "q BT /F1 10 Tf 7 Tr (A) Tj 5 Tr (B) Tj ET "
      "0 0 1 1 re f "
      "BT 4 Tr (C) Tj ET 0 0 1 1 re f Q 0 0 1 1 re f",
      kFonts);
  ASSERT_EQ(objects.size(), 6u);
  // the text objects are delivered as well, clipped by what came before
  EXPECT_EQ(objects[0]->text->render_mode, 7);
  EXPECT_FALSE(objects[0]->clip);
  EXPECT_FALSE(objects[1]->clip);

  const auto& clip = objects[2]->clip;
  ASSERT_TRUE(clip);
  EXPECT_TRUE(clip->paths.empty());
  ASSERT_EQ(clip->texts.size(), 3u);
  // The clip refers to the delivered text objects themselves, not to copies.
  EXPECT_EQ(clip->texts[0], objects[0]);
  EXPECT_EQ(clip->texts[1], objects[1]);
  // A null entry ends the group of one text block. Glyphs within a group add up to one area, while
  // separate groups narrow each other, so dropping the null would change the result.
  EXPECT_EQ(clip->texts[2], nullptr);

  // a second text block adds a second group
  const auto& second = objects[4]->clip;
  ASSERT_TRUE(second);
  ASSERT_EQ(second->texts.size(), 5u);
  EXPECT_EQ(second->texts[3], objects[3]);
  EXPECT_EQ(second->texts[4], nullptr);
  // C was painted before its own block ended, so it still carries the first node, and that node
  // was not extended when C joined the clip.
  EXPECT_EQ(objects[3]->clip, clip);
  EXPECT_FALSE(objects[5]->clip);
}

TEST_F(PdfPageTest, TypeThreeTextTakesItsBoxFromTheFontBox) {
  pdf_test::OnePage page;
  page.resources = "<< /Font << /T3 5 0 R >> >>";
  page.extra = {
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 -100 500 700] "
      "/FontMatrix [0.001 0 0 0.001 0 0] /FirstChar 97 /LastChar 98 "
      "/Widths [600 400] /Encoding << /Differences [97 /a /b] >> "
      "/CharProcs << /a 6 0 R /b 6 0 R >> /Resources << >> >>",
      pdf_test::StreamObject("", "600 0 0 -100 500 700 d1 0 0 500 600 re f"),
  };
  // Codes 97 and 98 are a and b, with widths 600 and 400 in glyph space.
  page.content = "BT /T3 10 Tf 1 0 0 1 50 60 Tm (ab) Tj ET";
  const ObjectList& objects = Open(page).objects;
  ASSERT_EQ(objects.size(), 1u);
  const PageObject& obj = *objects[0];
  ASSERT_TRUE(obj.text && obj.text->font);
  const pdf_engine::Font& font = *obj.text->font;
  EXPECT_TRUE(font.is_type3());
  EXPECT_FALSE(font.is_cid());
  EXPECT_EQ(font.object_number(), 5);
  EXPECT_DOUBLE_EQ(font.font_matrix().a, 0.001);
  ASSERT_EQ(obj.text->chars.size(), 2u);
  EXPECT_EQ(obj.text->chars[0].code, 97);
  EXPECT_NEAR(obj.text->chars[1].x, 6, 1e-9);  // 600 / 1000 x 10
  // the second glyph's box ends 5 past its origin, from the font box
  EXPECT_NEAR(obj.box.left, 50, 1e-9);
  // The second glyph starts at 50 + 6, and the font box reaches 500 x 0.001 x 10 = 5 beyond that.
  EXPECT_NEAR(obj.box.right, 50 + 6 + 5, 1e-9);
  // The font box goes from -100 to 700, which is -1 to 7 at this size, around the baseline at 60.
  EXPECT_NEAR(obj.box.bottom, 59, 1e-9);
  EXPECT_NEAR(obj.box.top, 67, 1e-9);

  // the glyph's own procedure, in glyph space
  ObjectList glyph = pdf_engine::GlyphObjects(*doc_, font, 97);
  ASSERT_EQ(glyph.size(), 1u);
  EXPECT_EQ(glyph[0]->kind, pdf_engine::kKindPath);
  EXPECT_DOUBLE_EQ(glyph[0]->box.right, 500);
  EXPECT_DOUBLE_EQ(glyph[0]->box.top, 600);
  // Code 99 lies past /LastChar and has no procedure; -1 is the code of a TJ gap. Both give an
  // empty list rather than a failure.
  EXPECT_TRUE(pdf_engine::GlyphObjects(*doc_, font, 99).empty());
  EXPECT_TRUE(pdf_engine::GlyphObjects(*doc_, font, -1).empty());
}

TEST_F(PdfPageTest, VerticalTextAdvancesDownwards) {
  pdf_test::OnePage page;
  page.resources = "<< /Font << /V 5 0 R >> >>";
  page.extra = {
      "<< /Type /Font /Subtype /Type0 /BaseFont /Mincho /Encoding /Identity-V "
      "/DescendantFonts [6 0 R] >>",
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Mincho "
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 "
      ">> /DW 1000 >>",
  };
  page.content = "BT /V 10 Tf 1 0 0 1 100 100 Tm <00010002> Tj ET";
  const ObjectList& objects = Open(page).objects;
  ASSERT_EQ(objects.size(), 1u);
  const PageObject& obj = *objects[0];
  ASSERT_TRUE(obj.text && obj.text->font);
  // Glyph objects exist only for Type 3 fonts, whose glyphs are content streams.
  EXPECT_TRUE(pdf_engine::GlyphObjects(*doc_, *obj.text->font, 1).empty());
  EXPECT_TRUE(obj.text->font->is_cid());
  EXPECT_TRUE(obj.text->font->is_vertical());
  ASSERT_EQ(obj.text->chars.size(), 2u);
  // Identity-V reads two bytes for each code, so the four bytes give two characters, 1 and 2.
  EXPECT_EQ(obj.text->chars[0].code, 1);
  EXPECT_EQ(obj.text->chars[1].code, 2);
  EXPECT_DOUBLE_EQ(obj.text->chars[0].x, obj.text->chars[1].x);
  // Only the direction is checked: the second origin is lower, with no fixed distance.
  EXPECT_LT(obj.text->chars[1].y, obj.text->chars[0].y);
}

}  // namespace
