// The mapper over the fonts installed here (fonts-liberation2 and
// fonts-wqy-zenhei, as scripts/setup.sh installs them).
#include <gtest/gtest.h>

#include <memory>

#include "base/cca_context.h"
#include "base/font/cca_font.h"
#include "base/font/ica_font_mapper.h"

namespace {

// Creates the context without a catalogue of its own, so the mapper works on the fonts of the
// machine. The results therefore depend on the installed packages, unlike in the tests over
// generated files.
class FontconfigMapperTest : public testing::Test {
 protected:
  void SetUp() override { CCA_Context::Create(); }
  void TearDown() override { CCA_Context::Destroy(); }
};

TEST_F(FontconfigMapperTest, InstalledFontsForRequestedNames) {
  struct Case {
    const char16_t* name;
    int charset, weight;
    bool italic;
    const char* family;  // null: any family with U+4E2D
    bool bold, slanted;
  };
  // Style can come from the arguments, as with "Nonesuch Latin" at 700 and italic, or from the
  // name, as with "Arial,Bold" at 400. For Chinese requests the family is left open, and only a
  // glyph for U+4E2D is required.
  const Case cases[] = {
      {u"Arial", 1, 400, false, "Liberation Sans", false, false},
      // The default character set asks for Chinese, but the family decides.
      {u"Arial", 3, 400, false, "Liberation Sans", false, false},
      {u"MS Shell Dlg", 1, 400, false, "Liberation Sans", false, false},
      {u"Nonesuch Latin", 1, 700, true, "Liberation Sans", true, true},
      // Unknown, with the default character set: a font for Chinese.
      {u"Nonesuch", 3, 400, false, nullptr, false, false},
      {u"Arial,Bold", 1, 400, false, "Liberation Sans", true, false},
      {u"Helvetica-BoldOblique", 1, 400, false, "Liberation Sans", true, true},
      {u"Times New Roman", 1, 400, false, "Liberation Serif", false, false},
      {u"CourierNewPSMT", 1, 400, false, "Liberation Mono", false, false},
      {u"宋体", 4, 400, false, nullptr, false, false},
      {u"黑体", 3, 400, false, nullptr, false, false},
      {u"楷体_GB2312", 4, 400, false, nullptr, false, false},
  };
  for (const Case& c : cases) {
    // A new font for each case, so no face is carried over from the case before.
    CCA_Font font;
    ASSERT_TRUE(font.LoadSystemFont(c.name, c.charset, c.weight, c.italic));
    if (c.family) {
      EXPECT_STREQ(c.family, font.GetFamilyName().GetCStr());
      EXPECT_EQ(c.bold, font.IsBold()) << c.family;
      EXPECT_EQ(c.slanted, font.IsItalic()) << c.family;
      EXPECT_NE(0u, font.CharToGlyph('A'));
    } else {
      EXPECT_NE(0u, font.CharToGlyph(0x4E2D)) << font.GetFamilyName().GetCStr();
    }
  }
}

TEST_F(FontconfigMapperTest, DefaultFontHasChineseGlyphs) {
  ICA_FontMapper* mapper = CCA_Context::Get()->GetFontMapper();
  ICA_Font* font = mapper->GetDefaultFont();
  ASSERT_NE(nullptr, font);
  // The mapper keeps the default font and returns the same object each time, so callers do not
  // delete it.
  EXPECT_EQ(font, mapper->GetDefaultFont());
  const uint32_t glyph = font->CharToGlyph(0x4E2D);
  EXPECT_NE(0u, glyph);
  EXPECT_GT(font->GetGlyphWidth(glyph), 0);
  EXPECT_NE(nullptr, font->GetGlyphPath(glyph, 0, false));
}

// Two names that resolve to one installed file must end in one face. Both fonts are alive at the
// comparison, so equal handles cannot come from a freed face being reused.
TEST_F(FontconfigMapperTest, FacesAreSharedBetweenFonts) {
  CCA_Font a, b;
  ASSERT_TRUE(a.LoadSystemFont(u"Arial", 1, 400, false));
  ASSERT_TRUE(b.LoadSystemFont(u"Liberation Sans", 1, 400, false));
  EXPECT_EQ(a.GetFace(), b.GetFace());
}

}  // namespace
