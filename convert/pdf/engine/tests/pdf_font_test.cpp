// Font questions: kind, flags, encoding differences, CID collections, the
// Unicode and glyph index of a code, the embedded program and the
// substitute a font without one gets.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "pdf/engine/pdf_font.h"
#include "pdf/engine/pdf_page.h"
#include "pdf_page_fixture.h"

namespace {

using pdf_test::PdfPageTest;

// Gives the key together with its dictionary, ready to be placed inside a font dictionary, not an
// object by itself. The flags are the PDF bits: 1 fixed pitch, 4 symbolic, 32 nonsymbolic, 64
// italic, 262144 force bold. The last argument can add an entry such as /FontFile2 for an embedded
// program.
std::string Descriptor(const std::string& name, int flags, const std::string& program = "") {
  return "/FontDescriptor << /Type /FontDescriptor /FontName /" + name + " /Flags " + std::to_string(flags) +
         " /FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 " +
         program + " >>";
}

// Passes no program to the descriptor, so these fonts are not embedded and need a substitute.
// Anything in extra, usually an /Encoding, is added to the font dictionary itself.
std::string Simple(const std::string& subtype, const std::string& name, int flags, const std::string& extra = "") {
  return "<< /Type /Font /Subtype /" + subtype + " /BaseFont /" + name + " " + Descriptor(name, flags) + " " + extra +
         " >>";
}

// A composite font with one descendant. Identity-H reads codes two bytes at a time, and the
// ordering string is what decides the character collection. Flag 4 makes it symbolic.
std::string Cid(const std::string& name, const std::string& ordering) {
  return "<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
         " /Encoding /Identity-H /DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
         " /CIDSystemInfo << /Registry (Adobe) /Ordering (" + ordering + ") /Supplement 0 >> " +
         Descriptor(name, 4) + " >>] >>";
}

// Fixture that puts one font on one page and hands it back as the engine sees it, along with the
// text that used it. It builds on the page fixture, which supplies Open and doc_.
class PdfFont : public PdfPageTest {
 protected:
  // The font of the page's first text, shown with this content.
  const pdf_engine::Font* FontOf(const std::string& font, const std::string& show = "(A) Tj",
                                 std::vector<std::string> extra = {}) {
    pdf_test::OnePage page;
    // The show argument takes the place of the text operator, so a caller can choose the codes.
    // They are in quotes or hex as the content stream needs them.
    page.content = "BT /F1 10 Tf 10 10 Td " + show + " ET";
    page.resources = "<< /Font << /F1 " + font + " >> >>";
    // Extra objects are numbered from 5 on, which is why the callers' fonts refer to 5 0 R and 6 0
    // R.
    page.extra = std::move(extra);
    const pdf_engine::Page& opened = Open(page);
    for (const auto& object : opened.objects)
      if (object->text && object->text->font) {
        // Both pointers borrow from the opened page, whose text object holds the font. The tests
        // finish with them before they call FontOf again.
        text_ = object->text.get();
        return object->text->font.get();
      }
    // Marks the test as failed but lets it run on, so callers check for null with ASSERT_TRUE
    // before dereferencing.
    ADD_FAILURE() << "no text";
    return nullptr;
  }
  // The text in which FontOf found its font, for tests that also look at its characters.
  const pdf_engine::TextInfo* text_ = nullptr;
};

TEST_F(PdfFont, KindsAndFlags) {
  // The expected values follow from the flags: 32 | 64 = 96 has the italic bit, 32 | 262144 the
  // bold one and 1 | 32 = 33 the fixed pitch one. Each row changes one trait, so a mixed-up bit
  // shows in two columns.
  struct Case {
    std::string font;
    int kind;
    bool italic, bold, fixed, symbolic;
  } cases[] = {
      {Simple("Type1", "Plain", 32), pdf_engine::kFontType1, false, false, false, false},
      {Simple("TrueType", "Slanted", 32 | 64), pdf_engine::kFontTrueType, true, false, false, false},
      {Simple("TrueType", "Heavy", 32 | 262144), pdf_engine::kFontTrueType, false, true, false, false},
      {Simple("Type1", "Typewriter", 1 | 32), pdf_engine::kFontType1, false, false, true, false},
      {Simple("TrueType", "Dingbats", 4), pdf_engine::kFontTrueType, false, false, false, true},
      {Cid("Chinese", "GB1"), pdf_engine::kFontCID, false, false, false, true},
  };
  for (const Case& c : cases) {
    const pdf_engine::Font* font = FontOf(c.font);
    ASSERT_TRUE(font) << c.font;
    EXPECT_EQ(pdf_engine::FontKindOf(*font), c.kind) << c.font;
    EXPECT_EQ(pdf_engine::FontItalic(*font), c.italic) << c.font;
    EXPECT_EQ(pdf_engine::FontBold(*font), c.bold) << c.font;
    EXPECT_EQ(pdf_engine::FontFixedWidth(*font), c.fixed) << c.font;
    EXPECT_EQ(pdf_engine::FontSymbolic(*font), c.symbolic) << c.font;
    // None of these fonts carries a program, and the three questions must agree on it: not
    // embedded, no bytes, kProgramNone.
    EXPECT_FALSE(font->is_embedded()) << c.font;
    EXPECT_TRUE(pdf_engine::FontProgram(*doc_, *font).empty()) << c.font;
    EXPECT_EQ(pdf_engine::FontProgramKindOf(*font), pdf_engine::kProgramNone) << c.font;
  }
}

TEST_F(PdfFont, DifferencesOnlyFromAnEncodingDictionary) {
  // The extra objects are kept per row because the last one spreads the font over two: object 5 is
  // the font and object 6 its encoding.
  struct Case {
    std::string font;
    std::vector<std::string> extra;
    bool differences;
  } cases[] = {
      {Simple("Type1", "A", 32, "/Encoding << /Differences [65 /B] >>"), {}, true},
      {Simple("Type1", "A", 32, "/Encoding << /BaseEncoding /WinAnsiEncoding >>"), {}, false},
      {Simple("Type1", "A", 32, "/Encoding /WinAnsiEncoding"), {}, false},
      // held by reference, encoding by reference too
      {"5 0 R", {Simple("Type1", "A", 32, "/Encoding 6 0 R"), "<< /Differences [65 /B] >>"}, true},
  };
  for (const Case& c : cases) {
    const pdf_engine::Font* font = FontOf(c.font, "(A) Tj", c.extra);
    ASSERT_TRUE(font) << c.font;
    // The document is passed along with the font, and the row with references must give the same
    // answer as the one written in place. An encoding dictionary alone is not enough; it has to
    // contain /Differences.
    EXPECT_EQ(pdf_engine::FontHasDifferences(*doc_, *font), c.differences) << c.font;
  }
  const pdf_engine::Font* font = FontOf(Simple("Type1", "A", 32, "/Encoding << /Differences [65 /B] >>"));
  ASSERT_TRUE(font);
  // The entry [65 /B] gives code 65, normally A, the glyph name B. Both the font's own lookup and
  // the character stored in the shown text must follow it.
  EXPECT_EQ(pdf_engine::FontUnicode(*font, 65), L"B");
  EXPECT_EQ(text_->chars.at(0).unicode, L"B");
}

TEST_F(PdfFont, CollectionsAndSubstituteCharsets) {
  // The charset follows from the collection for the four CJK orderings. For the others it depends
  // on the flags, the encoding and, in the Symbol row, on the name, since its flags say
  // nonsymbolic.
  struct Case {
    std::string font;
    int collection, charset;
  } cases[] = {
      {Cid("Song", "GB1"), pdf_engine::kCollectionGB1, pdf_engine::kCharsetGb2312},
      {Cid("Ming", "CNS1"), pdf_engine::kCollectionCNS1, pdf_engine::kCharsetBig5},
      {Cid("Mincho", "Japan1"), pdf_engine::kCollectionJapan1, pdf_engine::kCharsetShiftJis},
      {Cid("Batang", "Korea1"), pdf_engine::kCollectionKorea1, pdf_engine::kCharsetHangul},
      {Cid("Other", "Identity"), pdf_engine::kCollectionNone, pdf_engine::kCharsetDefault},
      {Simple("TrueType", "Arial", 32), pdf_engine::kCollectionNone, pdf_engine::kCharsetAnsi},
      // symbolic without an encoding of its own keeps its built-in codes
      {Simple("TrueType", "Private", 4), pdf_engine::kCollectionNone, pdf_engine::kCharsetSymbol},
      {Simple("TrueType", "Private", 4, "/Encoding /WinAnsiEncoding"), pdf_engine::kCollectionNone,
       pdf_engine::kCharsetAnsi},
      {Simple("Type1", "Symbol", 32), pdf_engine::kCollectionNone, pdf_engine::kCharsetSymbol},
  };
  for (const Case& c : cases) {
    // The hex string suits both kinds of font: a composite one reads the single code 0041, a
    // simple one the two codes 00 and 41.
    const pdf_engine::Font* font = FontOf(c.font, "<0041> Tj");
    ASSERT_TRUE(font) << c.font;
    EXPECT_EQ(pdf_engine::FontCidCollection(*font), c.collection) << c.font;
    const pdf_engine::FontSubstitute sub = pdf_engine::FontSubstituteOf(*doc_, *font);
    // Each font here lacks a program, so a substitute has to be offered even where there is no
    // collection to go by.
    EXPECT_TRUE(sub.present) << c.font;
    EXPECT_EQ(sub.charset, c.charset) << c.font;
  }
}

TEST_F(PdfFont, EmbeddedProgramAndGlyphs) {
  // A real font is needed, as the glyph lookups below read its tables. If the file cannot be
  // opened the string stays empty and the test is skipped.
  std::ifstream in("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", std::ios::binary);
  const std::string program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (program.empty()) GTEST_SKIP() << "Liberation Sans not installed";
  const std::string font = "<< /Type /Font /Subtype /TrueType /BaseFont /Sans /Encoding /WinAnsiEncoding " +
                           Descriptor("Sans", 32, "/FontFile2 5 0 R") + " >>";
  // The program goes in as stream object 5, the one that /FontFile2 names.
  const pdf_engine::Font* f = FontOf(font, "(AB) Tj", {pdf_test::StreamObject("", program)});
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->is_embedded());
  const std::vector<unsigned char> read = pdf_engine::FontProgram(*doc_, *f);
  // The bytes must survive unchanged. Comparing inside EXPECT_TRUE keeps a failure from printing
  // the whole binary font.
  EXPECT_TRUE(std::string(read.begin(), read.end()) == program);
  EXPECT_EQ(pdf_engine::FontProgramKindOf(*f), pdf_engine::kProgramTrueType);
  EXPECT_STREQ(pdf_engine::FontProgramExtension(pdf_engine::FontProgramKindOf(*f)), ".ttf");
  // The counterpart of the fonts without a program: with one embedded there is nothing to
  // substitute.
  EXPECT_FALSE(pdf_engine::FontSubstituteOf(*doc_, *f).present);
  pdf_engine::FontGlyphMap glyphs(*doc_, *f);
  // The actual indices depend on the installed font, so the test asks only that both are found and
  // differ. Index 0 means no glyph, which is also the answer to the invalid code -1.
  const unsigned a = glyphs.GlyphIndex('A'), b = glyphs.GlyphIndex('B');
  EXPECT_GT(a, 0u);
  EXPECT_GT(b, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(glyphs.GlyphIndex(-1), 0u);
  EXPECT_EQ(pdf_engine::FontUnicode(*f, 'A'), L"A");
}

// A plain test without the fixture, as the mapping needs no document. A font without a program
// gives an empty string rather than null, since EXPECT_STREQ tells the two apart.
TEST(PdfFontExtensions, ByWhatTheProgramHolds) {
  EXPECT_STREQ(pdf_engine::FontProgramExtension(pdf_engine::kProgramType1), ".t1");
  EXPECT_STREQ(pdf_engine::FontProgramExtension(pdf_engine::kProgramBareCff), ".cff");
  EXPECT_STREQ(pdf_engine::FontProgramExtension(pdf_engine::kProgramOpenType), ".otf");
  EXPECT_STREQ(pdf_engine::FontProgramExtension(pdf_engine::kProgramTrueType), ".ttf");
  EXPECT_STREQ(pdf_engine::FontProgramExtension(pdf_engine::kProgramNone), "");
}

TEST_F(PdfFont, DeviceMatrixIsTheTransformationsLinearPart) {
  pdf_test::OnePage page;
  page.content = "2 0 0 3 50 60 cm BT /F1 10 Tf (A) Tj ET";
  page.resources = "<< /Font << /F1 " + Simple("Type1", "Plain", 32) + " >> >>";
  const pdf_engine::Page& opened = Open(page);
  ASSERT_EQ(opened.objects.size(), 1u);
  const pdf_engine::Matrix m = pdf_engine::TextDeviceMatrix(*opened.objects[0]->text);
  // The cm operator scales by 2 and 3 and moves by (50, 60). The scales come through as a and d,
  // the shift is dropped, and the font size of 10 does not enter: a stays 2 rather than 20.
  EXPECT_DOUBLE_EQ(m.a, 2);
  EXPECT_DOUBLE_EQ(m.d, 3);
  EXPECT_DOUBLE_EQ(m.e, 0);
  EXPECT_DOUBLE_EQ(m.f, 0);
}

}  // namespace

namespace {

// The fonts of the texts, forms' texts included, in painting order.
std::vector<const pdf_engine::Font*> TextFonts(const pdf_engine::ObjectList& objects) {
  std::vector<const pdf_engine::Font*> out;
  for (const auto& object : objects) {
    if (object->text && object->text->font) out.push_back(object->text->font.get());
    // The recursion puts a form's fonts at the point where the form is painted, nested forms
    // included. The pointers are borrowed from the object list, which must outlive the result.
    if (object->form) {
      const std::vector<const pdf_engine::Font*> inner = TextFonts(object->form->objects);
      out.insert(out.end(), inner.begin(), inner.end());
    }
  }
  return out;
}

TEST_F(PdfFont, OneFontPerFontObjectForTheWholeDocument) {
  // F1 by reference, used by the page and by a form with its own resources;
  // F2 written in place.
  pdf_test::OnePage page;
  page.content = "BT /F1 10 Tf 10 10 Td (A) Tj ET BT /F2 10 Tf 10 30 Td (B) Tj ET /X1 Do";
  page.resources = "<< /Font << /F1 5 0 R /F2 " + Simple("Type1", "InPlace", 32) + " >> /XObject << /X1 6 0 R >> >>";
  // Object 5 is the shared font and object 6 the form, whose own resources call that font G1.
  page.extra = {Simple("Type1", "Shared", 32),
                pdf_test::StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 200 200] "
                                       "/Resources << /Font << /G1 5 0 R >> >>",
                                       "BT /G1 10 Tf 10 50 Td (C) Tj ET")};
  const pdf_engine::Page& first = Open(page);
  std::vector<const pdf_engine::Font*> fonts = TextFonts(first.objects);
  // The order is F1, F2, then G1, because the form is painted last. The indices below rely on it.
  ASSERT_EQ(fonts.size(), 3u);
  EXPECT_EQ(fonts[0]->base_name(), "Shared");
  EXPECT_EQ(fonts[1]->base_name(), "InPlace");
  EXPECT_EQ(fonts[2]->base_name(), "Shared");
  // The form names the same object under another name: the same font.
  EXPECT_TRUE(fonts[0]->same_font(*fonts[2]));
  EXPECT_FALSE(fonts[0]->same_font(*fonts[1]));
  // The identity of a shared font rests on its object, here number 5, the first of the extra
  // objects.
  EXPECT_EQ(fonts[0]->object_number(), 5);

  // A second run of the page (as a later page would) finds the font made
  // by the first; the font in place is made again and reads the same.
  std::unique_ptr<pdf_engine::Page> again = pdf_engine::OpenPage(*doc_, 0, pdf_engine::Limits());
  ASSERT_TRUE(again);
  std::vector<const pdf_engine::Font*> second = TextFonts(again->objects);
  ASSERT_EQ(second.size(), 3u);
  // The first page is still open, so both fonts are alive and their addresses can be compared.
  // Pointer equality is therefore no test for the same font; same_font is.
  EXPECT_NE(second[0], fonts[0]);  // a handle per run
  EXPECT_TRUE(second[0]->same_font(*fonts[0]));
  EXPECT_TRUE(second[2]->same_font(*fonts[0]));
  EXPECT_EQ(second[1]->base_name(), "InPlace");
  // A font written in place has no object of its own, yet the number reported for it must stay the
  // same from run to run.
  EXPECT_EQ(second[1]->object_number(), fonts[1]->object_number());
}

}  // namespace
