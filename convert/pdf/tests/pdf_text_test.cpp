// Text of converted pages as a viewer loads it: font resources with their
// names, styles and character sets, text codes and positions, stored font
// programs, clip text and the merge of adjacent runs.
#include <ck_test/test_env.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/ca_charset.h"
#include "base/cca_context.h"
#include "ofd/cofd_clips.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_package.h"
#include "ofd/cofd_page.h"
#include "ofd/cofd_page_object.h"
#include "ofd/cofd_resource.h"
#include "ofd/cofd_text_object.h"
#include "pdf/pdf_fonts.h"
#include "pdf/pdf_reader.h"
#include "pdf_converted_page.h"
#include "pdf_page_fixture.h"
#include "pdf_writer.h"

namespace {

// The tests that embed this font skip themselves when the file can't be read.
constexpr char kLiberation[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

std::string Utf8(const CCA_WString& text) { return CA_WideToUTF8(text.GetCStr(), text.GetLength()).GetCStr(); }

// A file that can't be opened gives an empty string, the same as an empty file. The tests below
// take an empty font program as a reason to skip.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file under the run's root (where the temporary folder lives), the
// test's own folder left out.
std::set<std::string> FilesUnder(const std::string& root, const std::string& skip) {
  std::set<std::string> out;
  std::error_code error;
  // The error_code overloads keep the walk from throwing. A folder that can't be opened, or a
  // failed step, ends the loop with the paths found so far.
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    const std::string path = it->path().string();
    // A match at position 0 makes this a prefix test, so a path that merely contains the skipped
    // folder's name further on is still listed.
    if (path.rfind(skip, 0) != 0) out.insert(path);
  }
  return out;
}

// A simple font dictionary without a program.
std::string PlainFont(const std::string& base, int flags = 32, const std::string& extra = "") {
  // The base name is pasted in as a PDF name, so a caller must write special characters as #xx,
  // such as #20 for a space. It also becomes the descriptor's FontName. The extra text lands in
  // the font dictionary itself, after the descriptor is closed, which is where an Encoding
  // belongs.
  return "<< /Type /Font /Subtype /TrueType /BaseFont /" + base +
         " /FirstChar 32 /LastChar 126 /FontDescriptor << /Type /FontDescriptor /FontName /" + base +
         " /Flags " + std::to_string(flags) +
         " /FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 >> " +
         extra + " >>";
}

// Turns a content stream and a font dictionary into a converted page and hands back its text
// objects. Texts and OneText build the page through the base class's Convert, and PackageFile then
// reads what the conversion stored in the package.
class PdfText : public pdf_test::ConvertedPageTest {
 protected:
  // The page's text objects with the font F1 set to this dictionary.
  std::vector<COFD_TextObject*> Texts(const std::string& content, const std::string& font,
                                      std::vector<std::string> extra = {}) {
    pdf_test::OnePage plan;
    plan.content = content;
    // The font text is followed directly by the closing brackets, so a caller may append further
    // fonts to it. One test below passes a dictionary followed by "/F2 5 0 R" to get a second
    // font.
    plan.resources = "<< /Font << /F1 " + font + " >> >>";
    // The extra objects are numbered from 5 in the order given, which is why the tests refer to
    // the first as "5 0 R" and the second as "6 0 R".
    plan.extra = std::move(extra);
    std::vector<COFD_TextObject*> out;
    COFD_Layer* layer = Convert(plan);
    EXPECT_TRUE(layer);
    // With no layer the loop doesn't run, so a failed conversion is reported above and gives an
    // empty list instead of a crash.
    for (int i = 0; layer && i < layer->GetObjectCount(); ++i)
      if (layer->GetObjectAt(i)->GetType() == OFD_OBJ_TEXT)
        out.push_back(static_cast<COFD_TextObject*>(layer->GetObjectAt(i)));
    return out;
  }
  // A count other than one is recorded as a failure but doesn't stop the test. The result is null
  // when there is no text object, so callers assert on it before use; with several, the first is
  // returned.
  COFD_TextObject* OneText(const std::string& content, const std::string& font, std::vector<std::string> extra = {}) {
    std::vector<COFD_TextObject*> texts = Texts(content, font, std::move(extra));
    EXPECT_EQ(texts.size(), 1u) << content;
    return texts.empty() ? nullptr : texts[0];
  }
  std::string PackageFile(const CCA_String& path) {
    std::unique_ptr<ICA_StreamReader> reader(package_->OpenFile(path.GetCStr()));
    if (!reader) return std::string();
    std::string out(static_cast<size_t>(reader->GetSize()), '\0');
    // The empty check comes first, so there is no read into a string of no length. A missing file
    // and a failed read both come back empty, which a later comparison with real bytes catches.
    if (!out.empty() && !reader->ReadBlock(&out[0], static_cast<int>(out.size()))) return std::string();
    return out;
  }

};

TEST(PdfFontNames, RepairAndSubsetPrefix) {
  struct Case {
    const char* in;
    const char* repaired;
    const char* cut;
  } cases[] = {
      {"??", "", "??"},
      {"Sim?Sun", "simsun", "Sim?Sun"},
      {"ABCDEF+SimSun", "abcdef+simsun", "SimSun"},
      {"ABCDEF+", "abcdef+", "ABCDEF+"},
      {"ABCDE+SimSun", "abcde+simsun", "ABCDE+SimSun"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(RepairFontName(CCA_String(c.in)).GetCStr(), c.repaired) << c.in;
    EXPECT_STREQ(CutSubsetPrefix(CCA_String(c.in)).GetCStr(), c.cut) << c.in;
  }
}

// The cases fix an order of precedence. A collection decides over the Windows value: 134 alone
// gives 2, but 134 with collection 3 gives 4. Without a substitute the Windows value has no
// effect, so 2 gives 0. A listed substitute also turns 2 into 0, and 129 has no counterpart and
// gives -1.
TEST(PdfFontNames, CharSetFromSubstituteAndCollection) {
  struct Case {
    int windows;
    bool substitute, listed;
    int collection, expected;
  } cases[] = {
      {0, true, false, 0, 0},      {1, true, false, 0, 0},      {2, true, false, 0, 1},
      {2, true, true, 0, 0},       {128, true, false, 0, 4},    {134, true, false, 0, 2},
      {136, true, false, 0, 3},    {129, true, false, 0, -1},   {2, false, false, 0, 0},
      {0, false, false, 1, 2},     {0, false, false, 3, 4},     {134, true, false, 3, 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PdfFontCharSet(c.windows, c.substitute, c.listed, c.collection), c.expected)
        << c.windows << " " << c.substitute << " " << c.listed << " " << c.collection;
}

// In a PDF name #3F stands for a question mark, so "Sim#3FSun" arrives as "Sim?Sun" and is
// repaired. A name of question marks alone ends up as simsun too. Styles are read after a comma
// only: "Arial-Bold" keeps its hyphen and sets no bold flag. A subset prefix stays on a font that
// has no program.
TEST_F(PdfText, NonEmbeddedFontNamesAndStyles) {
  struct Case {
    const char* base;
    const char* name;
    bool bold, italic;
  } cases[] = {
      {"Arial,BoldItalic", "Arial", true, true},
      {"Arial,Italic", "Arial", false, true},
      {"Arial-Bold", "Arial-Bold", false, false},
      {"#3F#3F", "simsun", false, false},
      {"Sim#3FSun", "simsun", false, false},
      {"ABCDEF+SimSun", "ABCDEF+SimSun", false, false},
  };
  for (const Case& c : cases) {
    COFD_TextObject* text = OneText("BT /F1 12 Tf 10 100 Td (Hi) Tj ET", PlainFont(c.base));
    ASSERT_TRUE(text && text->m_font) << c.base;
    EXPECT_EQ(Utf8(text->m_font->GetFontName()), c.name) << c.base;
    EXPECT_EQ(text->m_font->IsBold(), c.bold) << c.base;
    EXPECT_EQ(text->m_font->IsItalic(), c.italic) << c.base;
    EXPECT_TRUE(text->m_font->GetFontFile().IsEmpty()) << c.base;
  }
}

TEST_F(PdfText, TextCodesAndPositions) {
  COFD_TextObject* text = OneText("BT /F1 10 Tf 1 0 0 1 20 150 Tm [(Hel) -500 (lo)] TJ ET", PlainFont("Arial"));
  ASSERT_TRUE(text);
  const COFD_TextCodeArray& codes = text->GetTextCodes();
  ASSERT_EQ(codes.GetSize(), 1);
  EXPECT_EQ(Utf8(codes[0].text), "Hello");
  // The kerning number has no position of its own, but moves what follows.
  ASSERT_EQ(codes[0].x.GetSize(), 5);
  ASSERT_EQ(codes[0].y.GetSize(), 5);
  EXPECT_FLOAT_EQ(codes[0].x[0], 0);
  // The number -500 moves the next character right by 500 / 1000 of the size, 5 points at size 10.
  // The advance of the first l comes on top, so the gap must exceed 5.
  EXPECT_GT(codes[0].x[3] - codes[0].x[2], 5.0f);
  EXPECT_FLOAT_EQ(codes[0].y[0], codes[0].y[4]);
  EXPECT_FLOAT_EQ(text->m_Size, 10);
  // A non-embedded font whose Unicode is known records no glyphs.
  EXPECT_EQ(codes[0].transforms.GetSize(), 0);
  // Boundary and CTM in millimetres: the baseline sits 150 points up.
  const float mm = 25.4f / 72;
  // The origin is 20 points from the left edge, which is 20 * 25.4 / 72, or about 7.06 mm.
  EXPECT_NEAR(text->m_Boundary.left, 20 * mm, 0.01);
  EXPECT_NEAR(text->m_CTM.a, mm, 1e-4);
  EXPECT_NEAR(text->m_CTM.d, mm, 1e-4);
  // Character positions are in the object's own units, so y is scaled by the CTM before the
  // boundary's top is added. PDF counts up from the bottom and the boundary counts down from the
  // top: on a page 200 points high, 150 up is 50 down, about 17.64 mm.
  const float baseline = text->m_Boundary.top + codes[0].y[0] * text->m_CTM.d;
  EXPECT_NEAR(baseline, (200 - 150) * mm, 0.01);
}

TEST_F(PdfText, OneResourcePerFont) {
  // A direct font dictionary and one held by reference, each used twice.
  std::vector<COFD_TextObject*> texts =
      Texts("BT /F1 12 Tf 10 150 Td (A) Tj ET BT /F1 12 Tf 10 100 Td (B) Tj ET "
            "BT /F2 12 Tf 10 50 Td (C) Tj ET BT /F2 12 Tf 10 20 Td (D) Tj ET",
            PlainFont("Arial") + " /F2 5 0 R", {PlainFont("Courier")});
  // The four runs lie on different lines, so they aren't merged and each keeps an object to
  // compare.
  ASSERT_EQ(texts.size(), 4u);
  // Comparing pointers shows that the same resource is shared, which equal font names alone would
  // not prove.
  EXPECT_EQ(texts[0]->m_font, texts[1]->m_font);
  EXPECT_EQ(texts[2]->m_font, texts[3]->m_font);
  EXPECT_NE(texts[0]->m_font, texts[2]->m_font);
  EXPECT_EQ(Utf8(texts[2]->m_font->GetFontName()), "Courier");
}

// Mode 3 draws nothing, yet the text must still come out as an object with both flags off, so that
// its characters aren't lost.
TEST_F(PdfText, RenderModesChooseFillAndStroke) {
  struct Case {
    int mode;
    bool fill, stroke;
  } cases[] = {{0, true, false}, {1, false, true}, {2, true, true}, {3, false, false}};
  for (const Case& c : cases) {
    COFD_TextObject* text = OneText("BT /F1 12 Tf 3 w " + std::to_string(c.mode) + " Tr 10 100 Td (A) Tj ET",
                                    PlainFont("Arial"));
    ASSERT_TRUE(text) << c.mode;
    EXPECT_EQ(text->m_Fill, c.fill) << c.mode;
    EXPECT_EQ(text->m_Stroke, c.stroke) << c.mode;
    // The line width stays the 3 given to the w operator, with no conversion to millimetres.
    if (c.stroke) EXPECT_NEAR(text->m_LineWidth, 3, 1e-4) << c.mode;
  }
}

TEST_F(PdfText, AdjacentRunsMergeIntoOne) {
  // 'Hel' is 10 points wide at size 12 well within reach of 'lo'.
  std::vector<COFD_TextObject*> texts =
      Texts("BT /F1 12 Tf 20 100 Td (Hel) Tj ET BT /F1 12 Tf 38 100 Td (lo) Tj ET", PlainFont("Arial"));
  ASSERT_EQ(texts.size(), 1u);
  const COFD_TextCodeArray& codes = texts[0]->GetTextCodes();
  ASSERT_EQ(codes.GetSize(), 1);
  EXPECT_EQ(Utf8(codes[0].text), "Hello");
  ASSERT_EQ(codes[0].x.GetSize(), 5);
  EXPECT_NEAR(codes[0].x[3], 18, 0.01);  // 18 points right of the head
  // Another size, or a line apart, keeps them apart.
  EXPECT_EQ(Texts("BT /F1 12 Tf 20 100 Td (Hel) Tj ET BT /F1 11 Tf 38 100 Td (lo) Tj ET", PlainFont("Arial")).size(),
            2u);
  EXPECT_EQ(Texts("BT /F1 12 Tf 20 100 Td (Hel) Tj ET BT /F1 12 Tf 38 80 Td (lo) Tj ET", PlainFont("Arial")).size(),
            2u);
  // A change of fill colour also keeps the runs apart, although size, font and baseline match.
  EXPECT_EQ(Texts("BT /F1 12 Tf 20 100 Td (Hel) Tj ET 1 0 0 rg BT /F1 12 Tf 38 100 Td (lo) Tj ET",
                  PlainFont("Arial"))
                .size(),
            2u);
}

TEST_F(PdfText, SymbolSubstitutesWriteRawCodes) {
  struct Case {
    const char* base;
    int flags;
    std::string extra;
    bool raw;
    int charSet;
  } cases[] = {
      // Listed in the font-name table: raw codes, but no symbol set.
      {"Segoe#20UI#20Symbol", 4, "", true, 0},
      {"Zq#20Private#20Glyphs", 4, "", true, 1},
      // Codes with names of their own are text.
      {"Zq#20Private#20Glyphs", 4, "/Encoding << /Differences [65 /B] >>", false, 0},
      {"Arial", 32, "", false, 0},
  };
  // All cases draw code 65. A raw code stays A, while the Differences array names that code B, so
  // the text must follow the name. The Arial case checks the character set and the length of the
  // text, not the character.
  for (const Case& c : cases) {
    COFD_TextObject* text = OneText("BT /F1 12 Tf 10 100 Td (A) Tj ET", PlainFont(c.base, c.flags, c.extra));
    ASSERT_TRUE(text && text->m_font) << c.base;
    EXPECT_EQ(text->m_font->GetCharSet(), c.charSet) << c.base << " " << c.extra;
    const CCA_WString& t = text->GetTextCodes()[0].text;
    ASSERT_EQ(t.GetLength(), 1) << c.base;
    if (c.raw) EXPECT_EQ(t.GetCStr()[0], u'A') << c.base;
    if (!c.raw && !c.extra.empty()) EXPECT_EQ(t.GetCStr()[0], u'B') << c.base;
  }
}

TEST_F(PdfText, EmbeddedTrueTypeIsStoredAsIs) {
  const std::string program = ReadAll(kLiberation);
  if (program.empty()) GTEST_SKIP() << kLiberation << " not installed";
  const std::string font =
      "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+LiberationSans /FirstChar 32 /LastChar 126 "
      "/Encoding /WinAnsiEncoding /FontDescriptor << /Type /FontDescriptor /FontName /ABCDEF+LiberationSans "
      "/Flags 32 /FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 "
      "/FontFile2 5 0 R >> >>";
  // The listing is taken before the conversion and compared after it, so a temporary font file
  // left behind shows up as an extra path.
  const std::set<std::string> before = FilesUnder(ck_test::RootDir(), dir_);
  COFD_TextObject* text = OneText("BT /F1 12 Tf 10 100 Td (Hello) Tj ET", font,
                                  {pdf_test::StreamObject("/Length1 " + std::to_string(program.size()), program)});
  EXPECT_EQ(FilesUnder(ck_test::RootDir(), dir_), before);
  ASSERT_TRUE(text && text->m_font);
  // With an embedded program the subset prefix is cut from the name, unlike the font without a
  // program in the names test.
  EXPECT_EQ(Utf8(text->m_font->GetFontName()), "LiberationSans");
  const CCA_String stored = text->m_font->GetFontFile();
  EXPECT_NE(std::string(stored.GetCStr()).find(".ttf"), std::string::npos) << stored.GetCStr();
  const COFD_TextCode& code = text->GetTextCodes()[0];
  EXPECT_EQ(Utf8(code.text), "Hello");
  // One entry covers every character with its glyph in the program.
  ASSERT_EQ(code.transforms.GetSize(), 1);
  EXPECT_EQ(code.transforms[0].codePosition, 0);
  EXPECT_EQ(code.transforms[0].codeCount, 5);
  EXPECT_EQ(code.transforms[0].glyphCount, 5);
  ASSERT_EQ(code.transforms[0].glyphs.GetSize(), 5);

  // FreeType opens the original program to give the expected glyph numbers independently of the
  // converter. A memory face doesn't copy its data, so the program bytes must outlive the face.
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face = nullptr;
  ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(program.data()),
                               static_cast<FT_Long>(program.size()), 0, &face),
            0);
  EXPECT_EQ(code.transforms[0].glyphs[0], FT_Get_Char_Index(face, 'H'));
  EXPECT_EQ(code.transforms[0].glyphs[4], FT_Get_Char_Index(face, 'o'));
  FT_Done_Face(face);

  // The package holds the program byte for byte, and it opens.
  std::string bytes;
  CCA_ArrayTemplate<CCA_String> files;
  package_->ListFiles("", files);
  // The page has one embedded font, so one stored font file is expected; if several matched, the
  // last would be compared.
  for (int i = 0; i < files.GetSize(); ++i)
    if (std::string(files[i].GetCStr()).find("font_") != std::string::npos) bytes = PackageFile(files[i]);
  EXPECT_EQ(bytes.size(), program.size());
  // The comparison sits inside EXPECT_TRUE so that a failure doesn't print the whole binary
  // program.
  EXPECT_TRUE(bytes == program);
  FT_Face stored_face = nullptr;
  EXPECT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                               static_cast<FT_Long>(bytes.size()), 0, &stored_face),
            0);
  if (stored_face) FT_Done_Face(stored_face);
  FT_Done_FreeType(library);
}

// A ToUnicode map that sends the codes A to [ to U+0002 .. U+001C.
std::string ControlToUnicode() {
  // The range covers 27 codes, 41 to 5B in hex, and the last one maps to 2 + 26 = 28, or 1C in
  // hex. Lower-case letters lie outside it and keep the reading their encoding gives them.
  return pdf_test::StreamObject("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                                    "/CMapName /Controls def /CMapType 2 def\n"
                                    "1 begincodespacerange <00> <FF> endcodespacerange\n"
                                    "1 beginbfrange <41> <5B> <0002> endbfrange\n"
                                    "endcmap CMapName currentdict /CMap defineresource pop end end\n");
}

// Codes whose Unicode is a control character: the text holds U+FFFD, which
// XML carries, and the glyph map draws the glyphs the codes draw.
TEST_F(PdfText, ControlCharacterTextIsDrawnThroughGlyphs) {
  const std::string program = ReadAll(kLiberation);
  if (program.empty()) GTEST_SKIP() << kLiberation << " not installed";
  // The descriptor is left open so that each case can close it, one of them after adding a
  // FontFile2 entry. The ToUnicode map is object 6 when the program takes number 5, and object 5
  // when there is no program.
  const std::string descriptor =
      "/FontDescriptor << /Type /FontDescriptor /FontName /LiberationSans /Flags 32 /FontBBox [0 -200 1000 900] "
      "/ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 ";
  struct Case {
    const char* what;
    std::string font;
    std::vector<std::string> extra;
  } cases[] = {
      {"embedded",
       "<< /Type /Font /Subtype /TrueType /BaseFont /LiberationSans /FirstChar 32 /LastChar 126 "
       "/Encoding /WinAnsiEncoding " + descriptor + "/FontFile2 5 0 R >> /ToUnicode 6 0 R >>",
       {pdf_test::StreamObject("/Length1 " + std::to_string(program.size()), program), ControlToUnicode()}},
      {"not embedded",
       "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /FirstChar 32 /LastChar 126 "
       "/Encoding /WinAnsiEncoding " + descriptor + ">> /ToUnicode 5 0 R >>",
       {ControlToUnicode()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A, B and the bracket fall in the mapped range and become control characters, while a and b
    // at the ends stay readable. The replaced characters are therefore at indexes 1 to 3.
    COFD_TextObject* text = OneText("BT /F1 12 Tf 10 100 Td (aAB[b) Tj ET", c.font, c.extra);
    ASSERT_TRUE(text && text->m_font);
    const COFD_TextCode& code = text->GetTextCodes()[0];
    EXPECT_EQ(std::u16string(code.text.GetCStr()), u"a\uFFFD\uFFFD\uFFFDb");
    ASSERT_EQ(code.x.GetSize(), 5);
    // The replaced characters lie inside the glyph map.
    ASSERT_EQ(code.transforms.GetSize(), 1);
    const COFD_CGTransform& map = code.transforms[0];
    // The map must start at index 1 or before and end at 4 or after. A map over all five
    // characters, from 0 with a count of 5, passes as well.
    EXPECT_LE(map.codePosition, 1);
    EXPECT_GE(map.codePosition + map.codeCount, 4);
    EXPECT_EQ(map.codeCount, map.glyphCount);
    // Glyph 0 is the font's missing-glyph shape, so a zero here would mean that the code was not
    // resolved.
    for (int i = 0; i < map.glyphs.GetSize(); ++i) EXPECT_NE(map.glyphs[i], 0u) << i;
    // Each glyph drawn is the glyph of its code, as before.
    const auto& glyphs = text->GetGlyphs();
    ASSERT_EQ(glyphs.GetSize(), 5);
    for (int i = 0; i < glyphs.GetSize(); ++i) EXPECT_NE(glyphs[i].glyph, 0xFFFFFFFFu) << i;
  }
}

// Every object's decoded stream data, as qpdf reads it.
std::vector<std::string> DecodedStreams(const std::string& pdf, const std::string& dir) {
  std::vector<std::string> out;
  for (int n = 1; n < 64; ++n) {
    const std::string file = dir + "/stream" + std::to_string(n);
    const std::string command = "qpdf --show-object=" + std::to_string(n) + " --filtered-stream-data '" + pdf +
                                "' > '" + file + "' 2>/dev/null";
    if (std::system(command.c_str()) == 0) out.push_back(ReadAll(file));
  }
  return out;
}

TEST_F(PdfText, StoredProgramsAreTheDecodedStreamsAndOpen) {
  // cairo's subsets: TrueType, bare CFF (Type1C) and CID TrueType.
  const std::string seed = ck_test::SourceDir() + "/convert/pdf/fuzz/seeds/text_fonts.pdf";
  // Without this probe a missing qpdf would give an empty stream list and fail the test instead of
  // skipping it.
  if (std::system("qpdf --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "qpdf not installed";
  const std::vector<std::string> streams = DecodedStreams(seed, dir_);
  ASSERT_FALSE(streams.empty());
  ASSERT_TRUE(LoadFirstPage(seed));

  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  std::multiset<std::string> extensions;
  CCA_ArrayTemplate<CCA_String> files;
  package_->ListFiles("", files);
  for (int i = 0; i < files.GetSize(); ++i) {
    const std::string name = files[i].GetCStr();
    if (name.find("font_") == std::string::npos) continue;
    // The extension runs from the last dot and is collected in a multiset, so the final check
    // counts repeats and doesn't depend on the order in which the package lists its files.
    extensions.insert(name.substr(name.rfind('.')));
    const std::string bytes = PackageFile(files[i]);
    // A stored program must equal one decoded stream in full, so any rewriting of the font during
    // conversion fails here.
    EXPECT_NE(std::find(streams.begin(), streams.end(), bytes), streams.end()) << name;
    FT_Face face = nullptr;
    EXPECT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                                 static_cast<FT_Long>(bytes.size()), 0, &face),
              0)
        << name;
    if (face) FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  EXPECT_EQ(extensions, (std::multiset<std::string>{".cff", ".ttf", ".ttf"}));
}

// What a page's text objects hold of glyph maps and lay out, by object.
struct TextLayout {
  std::string fontFile;
  int maps = 0;
  std::vector<std::vector<float>> glyphs;  // index, x, y of each drawn glyph
};

// Copies plain values out of the page, so a result can still be compared after the page has been
// loaded again. A null layer gives an empty list.
std::vector<TextLayout> LayoutsOf(COFD_Layer* layer) {
  std::vector<TextLayout> out;
  for (int i = 0; layer && i < layer->GetObjectCount(); ++i) {
    if (layer->GetObjectAt(i)->GetType() != OFD_OBJ_TEXT) continue;
    auto* text = static_cast<COFD_TextObject*>(layer->GetObjectAt(i));
    TextLayout layout;
    layout.fontFile = text->m_font ? text->m_font->GetFontFile().GetCStr() : "";
    // The maps are summed over all text codes of the object, since a merged or split run may hold
    // more than one.
    for (int k = 0; k < text->GetTextCodes().GetSize(); ++k) layout.maps += text->GetTextCodes()[k].transforms.GetSize();
    const auto& glyphs = text->GetGlyphs();
    // The top bit of the glyph number is masked off, so two layouts that differ only in that bit
    // count as equal. The number then fits beside x and y as a float, which holds whole numbers
    // exactly up to 2^24.
    for (int g = 0; g < glyphs.GetSize(); ++g)
      layout.glyphs.push_back({static_cast<float>(glyphs[g].glyph & 0x7FFFFFFFu), glyphs[g].x, glyphs[g].y});
    out.push_back(std::move(layout));
  }
  return out;
}

TEST_F(PdfText, GlyphMapsTheStoredProgramMakesRedundantAreLeftOut) {
  // cairo's subsets: TrueType, bare CFF (Type1C) and CID TrueType.
  const std::string seed = ck_test::SourceDir() + "/convert/pdf/fuzz/seeds/text_fonts.pdf";
  // The two loads of the same file differ only in this switch, so it is set before each of them.
  // Ending on false also leaves it off after the test.
  SetKeepRedundantGlyphMaps(true);
  const std::vector<TextLayout> kept = LayoutsOf(LoadFirstPage(seed));
  SetKeepRedundantGlyphMaps(false);
  const std::vector<TextLayout> omitted = LayoutsOf(LoadFirstPage(seed));
  ASSERT_FALSE(kept.empty());
  ASSERT_EQ(kept.size(), omitted.size());
  int cff = 0;
  for (size_t i = 0; i < kept.size(); ++i) {
    const std::string& file = kept[i].fontFile;
    // With redundant maps kept, every text object must have at least one; otherwise the zero
    // expected for CFF below would prove nothing.
    EXPECT_GE(kept[i].maps, 1) << i;
    // The same glyphs at the same places either way.
    EXPECT_EQ(kept[i].glyphs, omitted[i].glyphs) << i << " " << file;
    if (file.find(".ttf") != std::string::npos) {
      // TrueType keeps its map whatever its own character map says.
      EXPECT_EQ(omitted[i].maps, kept[i].maps) << i << " " << file;
    } else if (file.find(".cff") != std::string::npos) {
      // cairo's CFF subset names its glyphs, so its Unicode map finds them.
      EXPECT_EQ(omitted[i].maps, 0) << i << " " << file;
      ++cff;
    }
  }
  // Makes sure the CFF branch ran at least once, as a page without such text would pass the loop
  // unnoticed.
  EXPECT_GT(cff, 0);
}

// Text mode 7 paints nothing and only adds its outlines to the clip, which takes effect at ET. The
// rectangle filled afterwards is therefore the object that carries the clip, and the text is
// looked up through it rather than in the layer.
TEST_F(PdfText, ClipTextBecomesTextAreas) {
  pdf_test::OnePage plan;
  plan.content = "BT /F1 40 Tf 7 Tr 10 100 Td (AB) Tj ET 0 0 1 rg 0 0 200 200 re f";
  plan.resources = "<< /Font << /F1 " + PlainFont("Arial") + " >> >>";
  COFD_Layer* layer = Convert(plan);
  ASSERT_TRUE(layer);
  COFD_PageObject* filled = nullptr;
  for (int i = 0; i < layer->GetObjectCount(); ++i)
    if (layer->GetObjectAt(i)->GetType() == OFD_OBJ_PATH) filled = layer->GetObjectAt(i);
  ASSERT_TRUE(filled);
  ASSERT_TRUE(filled->GetClips());
  ASSERT_EQ(filled->GetClips()->GetClipCount(), 1);
  COFD_Clip* clip = filled->GetClips()->GetClip(0);
  // Both letters come from one Tj, so they form a single area and not one for each letter.
  ASSERT_EQ(clip->GetAreaCount(), 1);
  COFD_TextObject* area = clip->GetArea(0)->GetText();
  ASSERT_TRUE(area);
  EXPECT_EQ(Utf8(area->GetTextCodes()[0].text), "AB");
  // The clip text is marked as filled although mode 7 paints nothing, because the inside of the
  // glyphs is what forms the area.
  EXPECT_TRUE(area->m_Fill);
  EXPECT_FALSE(area->m_Stroke);
}

}  // namespace
