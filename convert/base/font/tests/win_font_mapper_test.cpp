/*
 * Tests how a requested font name becomes a face. The name tables turn the request into an
 * installed name, the mapper passes that with weight, slant and character set to the catalogue,
 * and the manager shares the resulting faces and files by counting uses. The catalogue here is a
 * table that records each request and counts file reads, so the tests can look at the step between
 * name and face. The later tests fill CCA_FontNameTables by hand and need no context.
 */
#include "base/font/win_font_mapper.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/font/ca_font_name_tables.h"
#include "font_test_util.h"

namespace {

using font_test::Font;

// The installed fonts of these tests: a few families over the generated
// files, with "Test Default" answering requests no family matches.
class MapperTest : public font_test::FontTest {
 protected:
  // Runs before the context takes the catalogue. AddFile stores bytes under a key; AddFont
  // describes a face by family, style, weight and slant and points to such a key and an index
  // within the file. Several families share one file, so a test must look at the request or the
  // loaded face to see what was matched.
  void FillCatalog(CCA_TableFontCatalog* catalog) override {
    catalog->AddFile("plain", Font("plain.ttf"));
    catalog->AddFile("bold", Font("bold.ttf"));
    catalog->AddFile("other", Font("other.ttf"));
    catalog->AddFile("pair", Font("pair.ttc"));
    // A family that can be matched but whose 100 bytes are no font, for the failure after a
    // successful lookup.
    catalog->AddFile("broken", std::string(100, 'b'));
    catalog->AddFont({"Times New Roman", "Regular", 400, false, "plain", 0});
    catalog->AddFont({"Arial", "Regular", 400, false, "plain", 0});
    catalog->AddFont({"Arial", "Bold", 700, false, "bold", 0});
    catalog->AddFont({"楷体_GB2312", "Regular", 400, false, "other", 0});
    catalog->AddFont({"Segoe UI", "Regular", 400, false, "plain", 0});
    catalog->AddFont({"Pair One", "Regular", 400, false, "pair", 0});
    catalog->AddFont({"Pair Two", "Regular", 400, false, "pair", 1});
    catalog->AddFont({"Broken", "Regular", 400, false, "broken", 0});
    catalog->AddFont({"Test Default", "Regular", 400, false, "other", 0});
    catalog->SetFallback(CA_DEFAULT_CHARSET, "Test Default");
  }

  // The cast is unchecked and holds only as long as the context creates a Win_FontMapper.
  Win_FontMapper* Mapper() { return static_cast<Win_FontMapper*>(CCA_Context::Get()->GetFontMapper()); }

  // Maps and gives the face back at once; the request the catalogue saw.
  CA_FontRequest Request(const std::u16string& name, int charset, int weight, bool italic, CA_FontFace* faceOut) {
    // Comparing the count before and after keeps an old request from being taken for this one; if
    // the catalogue was not asked, an empty request is returned.
    size_t before = catalog_->Requests().size();
    CA_FontFace face = Mapper()->MapFont(name.c_str(), charset, weight, italic);
    if (faceOut) *faceOut = face;
    // The face is already given back when the caller sees it, so the handle serves only for a
    // comparison with null.
    if (face) Manager()->ReleaseFace(face);
    return catalog_->Requests().size() > before ? catalog_->Requests().back() : CA_FontRequest();
  }
};

// The last four columns are what the catalogue must receive: the resolved name, the final weight
// and slant, and the translated character set.
TEST_F(MapperTest, RequestedNamesReachTheCatalogueResolved) {
  struct Case {
    const char16_t* name;
    int charset, weight;
    bool italic;
    const char* face;
    int gdiWeight;
    bool gdiItalic;
    int gdiCharset;
  };
  // The numbers 1 to 8 each translate to a character set of their own, and the unknown 99 falls
  // back to the default one. No case asks for italic by argument, so the slant of "Arial Italic"
  // comes from the name alone. "Bold" in a name lifts 400 to 700 but leaves 900 as it is.
  const Case cases[] = {
      // A standard PDF name becomes its Windows name before the lookup.
      {u"Times-Roman", 1, 400, false, "Times New Roman", 400, false, CA_ANSI_CHARSET},
      // 'bold' in the name raises the weight; the stripped key finds it.
      {u"arial_bold", 3, 400, false, "Arial Bold", 700, false, CA_DEFAULT_CHARSET},
      {u"arial_bold", 3, 900, false, "Arial Bold", 900, false, CA_DEFAULT_CHARSET},
      {u"Arial,Bold", 4, 400, false, "Arial Bold", 700, false, CA_GB2312_CHARSET},
      // No italic Arial installed: the name without "italic", slanted.
      {u"Arial Italic", 5, 400, false, "Arial", 400, true, CA_CHINESEBIG5_CHARSET},
      // Only after the first character.
      {u"Boldface", 6, 400, false, "Boldface", 400, false, CA_SHIFTJIS_CHARSET},
      // The alias row of a family that is not installed.
      {u"KaiTi_GB2312", 4, 400, false, "楷体_GB2312", 400, false, CA_GB2312_CHARSET},
      // Stripped key and similarity (1 - 1/8).
      {u"SegoeUI", 7, 400, false, "Segoe UI", 400, false, CA_HANGUL_CHARSET},
      {u"Segoe UX", 8, 400, false, "Segoe UI", 400, false, CA_JOHAB_CHARSET},
      // Nothing matches: the name as given, the character set decides.
      {u"", 3, 400, false, "", 400, false, CA_DEFAULT_CHARSET},
      {u"No Such Family", 2, 400, false, "No Such Family", 400, false, CA_SYMBOL_CHARSET},
      {u"宋体", 99, 400, false, "宋体", 400, false, CA_DEFAULT_CHARSET},
  };
  for (const Case& c : cases) {
    CA_FontFace face = nullptr;
    CA_FontRequest request = Request(c.name, c.charset, c.weight, c.italic, &face);
    EXPECT_NE(nullptr, face) << c.face;
    EXPECT_EQ(c.face, request.face) << c.face;
    EXPECT_EQ(c.gdiWeight, request.weight) << c.face;
    EXPECT_EQ(c.gdiItalic, request.italic) << c.face;
    EXPECT_EQ(c.gdiCharset, request.charset) << c.face;
  }
}

TEST_F(MapperTest, FacesComeFromTheMatchedFile) {
  struct Case {
    const char16_t* name;
    int weight;
    const char* family;
    bool bold;
  };
  // bold.ttf carries the same family name as plain.ttf, so only the bold flag tells which file was
  // used. The last name matches nothing and ends at "Test Default", whose file calls itself "Test
  // Other".
  const Case cases[] = {
      {u"Arial", 400, "Test Plain", false},
      {u"Arial", 700, "Test Plain", true},
      {u"arial_bold", 400, "Test Plain", true},
      {u"Pair Two", 400, "Pair Two", false},
      {u"nothing like it", 400, "Test Other", false},
  };
  for (const Case& c : cases) {
    CCA_Font font;
    ASSERT_TRUE(font.LoadSystemFont(c.name, 3, c.weight, false)) << c.family;
    EXPECT_STREQ(c.family, font.GetFamilyName().GetCStr());
    EXPECT_EQ(c.bold, font.IsBold()) << c.family;
  }
}

// Each successful MapFont hands out one use, which the caller returns through ReleaseFace. Uses
// are counted on the face entry, and face entries are counted on the file.
TEST_F(MapperTest, CollectionIndexAndUseCounts) {
  CA_FontFace two = Mapper()->MapFont(u"Pair Two", 1, 400, false);
  ASSERT_NE(nullptr, two);
  CCA_FontFaceEntry* entry = Manager()->FindFaceEntry(two);
  ASSERT_NE(nullptr, entry);
  EXPECT_EQ(1, entry->GetUseCount());
  EXPECT_EQ(1, entry->GetFontFile()->GetRefCount());
  EXPECT_STREQ("Pair Two", Engine()->GetFamilyName(two).GetCStr());
  // The same face again: one more use, nothing loaded or read again.
  EXPECT_EQ(two, Mapper()->MapFont(u"pair two", 1, 400, false));
  EXPECT_EQ(2, entry->GetUseCount());
  // The other face of the file: a new face entry on the same file entry.
  CA_FontFace one = Mapper()->MapFont(u"Pair One", 1, 400, false);
  ASSERT_NE(nullptr, one);
  EXPECT_NE(one, two);
  // Both faces of the collection hang on one file entry, so its count is 2 although three uses are
  // out, and the file was read only once.
  EXPECT_EQ(entry->GetFontFile(), Manager()->FindFaceEntry(one)->GetFontFile());
  EXPECT_EQ(2, entry->GetFontFile()->GetRefCount());
  EXPECT_EQ(1, catalog_->ReadCount());
  EXPECT_EQ(1, Manager()->GetFileCount());
  // Every use handed back: the file goes with the last face.
  for (CA_FontFace face : {two, two, one}) EXPECT_TRUE(Manager()->ReleaseFace(face));
  // From here on entry points to a released object and must not be used.
  EXPECT_EQ(0, Manager()->GetFileCount());
  // A face never handed back goes with the context.
  EXPECT_NE(nullptr, Mapper()->MapFont(u"Pair Two", 1, 400, false));
  // This use is left open on purpose; TearDown destroys the context with the face still in it.
  EXPECT_EQ(1, Manager()->GetFileCount());
}

TEST_F(MapperTest, UnreadableFontsGiveNoFace) {
  testing::internal::CaptureStdout();
  // The name resolves, but no face can be made from the data. The manager must then not keep the
  // file either, which the count below checks.
  EXPECT_EQ(nullptr, Mapper()->MapFont(u"Broken", 1, 400, false));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(0, Manager()->GetFileCount());
  CCA_Font font;
  EXPECT_FALSE(font.LoadSystemFont(u"Broken", 1, 400, false));
}

TEST_F(MapperTest, DefaultFontIsMadeOnceAndKept) {
  ICA_Font* font = Mapper()->GetDefaultFont();
  ASSERT_NE(nullptr, font);
  EXPECT_EQ(font, Mapper()->GetDefaultFont());
  // The family name is read from other.ttf itself, not from the "Test Default" row that led to it.
  EXPECT_STREQ("Test Other", font->GetFamilyName().GetCStr());
  EXPECT_NE(0u, font->CharToGlyph(0x4E2D));
  ASSERT_FALSE(catalog_->Requests().empty());
  // The context is new for this test, so the first recorded request is the one for the default
  // font: an empty name with the default character set, which leaves the choice to the fallback.
  EXPECT_EQ("", catalog_->Requests().front().face);
  EXPECT_EQ(CA_DEFAULT_CHARSET, catalog_->Requests().front().charset);
}

// Uses no fixture, because the catalogue has to be empty; the context is therefore created and
// destroyed by hand. The default font is asked for twice to cover the call after a failed one.
TEST(Win_FontMapper, NoFontsNoDefaultFont) {
  CCA_Context::Create(new CCA_TableFontCatalog());
  ICA_FontMapper* mapper = CCA_Context::Get()->GetFontMapper();
  EXPECT_EQ(nullptr, mapper->GetDefaultFont());
  EXPECT_EQ(nullptr, mapper->GetDefaultFont());
  EXPECT_EQ(nullptr, mapper->MapFont(u"Arial", 1, 400, false));
  CCA_Context::Destroy();
}

// The name tables alone, filled by hand.
struct NameTablesCase {
  std::vector<const char*> installed;
  const char* requested;
  const char* found;  // null: nothing
};

TEST(CCA_FontNameTables, LookupChain) {
  // The cases follow the order of the lookup: the lower-case name, the name without separators,
  // without "ps" and "mt", without style words, then the alias rows and last the fuzzy match. In
  // "ZetaArialMTPSPS" the "ps" occurs twice, so it stays and nothing is found. "Segoe UX" differs
  // in one of 8 characters, 0.875, and passes; "Sego" lacks 4 of 8, 0.5, and does not.
  const NameTablesCase cases[] = {
      {{"Times New Roman"}, "TIMES NEW ROMAN", "Times New Roman"},
      {{"Times New Roman"}, "Times_New-Roman", "Times New Roman"},
      // "ps" and "mt" each removed when they occur once.
      {{"Arial"}, "ArialPSMT", "Arial"},
      {{"Zeta Arial"}, "ZetaArialMTPSPS", nullptr},
      // Oblique goes first, then bold, then both.
      {{"Zeta Bold", "Zeta Oblique", "Zeta"}, "Zeta-BoldOblique", "Zeta Bold"},
      {{"Zeta Oblique", "Zeta"}, "Zeta-BoldOblique", "Zeta Oblique"},
      {{"Zeta"}, "Zeta-BoldOblique", "Zeta"},
      {{"Zeta Bold", "Zeta"}, "Zeta-BoldItalic", "Zeta Bold"},
      {{"Zeta Italic", "Zeta"}, "Zeta-BoldItalic", "Zeta Italic"},
      // Italic is only tried without oblique.
      {{"Zetaoblique"}, "ZetaObliqueItalic", nullptr},
      // Alias rows: the first of their substitutes that is installed.
      {{"楷体_GB2312"}, "楷体", "楷体_GB2312"},
      {{"微软雅黑"}, "微软雅黑 Bold", "微软雅黑"},
      {{"Verdana", "Helvetica"}, "frutiger", "Verdana"},
      {{"WenQuanYi Zen Hei"}, "黑体", "WenQuanYi Zen Hei"},
      // Fuzzy: at least 0.75 alike, over characters.
      {{"Segoe UI"}, "Segoe UX", "Segoe UI"},
      {{"Segoe UI"}, "Sego", nullptr},
      {{"文泉驿正黑"}, "文泉驿正黒", "文泉驿正黑"},
      {{"文泉驿正黑"}, "文泉驿黒体", nullptr},
      {{"Segoe UI"}, "", nullptr},
  };
  for (const NameTablesCase& c : cases) {
    // New tables for each case, since results are cached and names added for one case would answer
    // the next.
    CCA_FontNameTables tables;
    for (const char* name : c.installed) tables.AddName(CCA_String(name));
    CCA_String found;
    const bool ok = tables.Resolve(CCA_String(c.requested), &found);
    EXPECT_EQ(c.found != nullptr, ok) << c.requested;
    if (c.found && ok) {
      EXPECT_STREQ(c.found, found.GetCStr()) << c.requested;
    }
  }
}

// A failed lookup is cached as an empty string under the lower-case name. Such an entry must not
// count as an answer, or a family added later could never be found.
TEST(CCA_FontNameTables, EmptyCacheEntriesDoNotStopTheChain) {
  CCA_FontNameTables tables;
  CCA_String found;
  EXPECT_FALSE(tables.Resolve(CCA_String("Late Family"), &found));
  // Starts out non-empty, so that the empty result below must have been written by Lookup.
  CCA_String cached("x");
  ASSERT_TRUE(tables.ResolutionCache().Lookup("late family", cached));
  EXPECT_TRUE(cached.IsEmpty());
  tables.AddName(CCA_String("Late Family"));
  EXPECT_TRUE(tables.Resolve(CCA_String("Late Family"), &found));
  EXPECT_STREQ("Late Family", found.GetCStr());
  // A found name is served from the cache.
  EXPECT_TRUE(tables.Resolve(CCA_String("LATE FAMILY"), &found));
  ASSERT_TRUE(tables.ResolutionCache().Lookup("late family", cached));
  EXPECT_STREQ("Late Family", cached.GetCStr());
}

// Build enters a family under its lower-case name and, where that differs, under the name without
// spaces and hyphens. Bold and bold italic faces get entries with the style appended, while
// "Black" gets none.
TEST(CCA_FontNameTables, FamilyTableFromTheCatalogue) {
  CCA_TableFontCatalog catalog;
  catalog.AddFont({"Arial", "Regular", 400, false, "f", 0});
  catalog.AddFont({"Arial", "Bold", 700, false, "f", 0});
  catalog.AddFont({"Arial", "Bold Italic", 700, true, "f", 0});
  catalog.AddFont({"Arial", "Black", 900, false, "f", 0});
  // Falls on the key "arial", which is already taken; the first spelling stays.
  catalog.AddFont({"ARIAL", "Regular", 400, false, "f", 0});
  catalog.AddFont({"Noto Sans-CJK", "Regular", 400, false, "f", 0});
  CCA_FontNameTables tables;
  tables.Build(&catalog);
  struct Entry {
    const char* key;
    const char* name;  // null: absent
  };
  const Entry entries[] = {
      {"arial", "Arial"},
      {"arial bold", "Arial Bold"},
      {"arialbold", "Arial Bold"},
      {"arial bold italic", "Arial Bold Italic"},
      {"arialbolditalic", "Arial Bold Italic"},
      {"arial black", nullptr},
      {"noto sans-cjk", "Noto Sans-CJK"},
      {"notosanscjk", "Noto Sans-CJK"},
  };
  for (const Entry& e : entries) {
    CCA_String name;
    EXPECT_EQ(e.name != nullptr, tables.FamilyTable().Lookup(e.key, name)) << e.key;
    if (e.name) {
      EXPECT_STREQ(e.name, name.GetCStr()) << e.key;
    }
  }
  // One key for Arial, two each for Arial Bold, Arial Bold Italic and Noto Sans-CJK: 1 + 2 + 2 + 2
  // = 7. The count also shows that neither "Black" nor the second Arial added a key.
  EXPECT_EQ(7, tables.FamilyTable().GetCount());
}

// Similarity is 1 minus the edit distance divided by the length of the longer string. "kitten"
// becomes "sitting" in 3 edits over 7 characters, so 1 - 3/7.
TEST(CCA_FontNameTables, Similarity) {
  struct Case {
    const char* a;
    const char* b;
    double similarity;
  };
  // Lengths count characters, not UTF-8 bytes: "宋体x" is 3 long and one edit away, so 1 - 1/3,
  // where bytes would give 1 - 1/7. One empty side makes every character an edit and gives 0.
  const Case cases[] = {
      {"segoe ux", "segoe ui", 0.875}, {"abc", "abc", 1.0}, {"", "abc", 0.0},     {"abc", "", 0.0},
      {"kitten", "sitting", 1 - 3.0 / 7}, {"宋体", "宋体x", 1 - 1.0 / 3}, {"黑体", "楷体", 0.5},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.similarity, CCA_FontNameTables::Similarity(c.a, c.b)) << c.a;
}

}  // namespace
