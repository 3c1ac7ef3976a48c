// Resource objects: fonts, colour spaces, multimedia decoding, composite
// units and the adders.
#include <memory>
#include <string>

#include "base/cca_dib.h"
#include "ofd/cofd_page_object.h"
#include "ofd/cofd_resource.h"
#include "ofd/cofd_resource_file.h"
#include "ofd/ofd_xml.h"
#include "ofd_page_util.h"

namespace {

using namespace ofdtest;

// The length 69 has to be passed because the data holds zero bytes. Built from the literal alone,
// the string would end before the first of them, after eight bytes.
const std::string kPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x02\x00\x00"
    "\x00\x90\x77\x53\xde\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\x00\x00\x03\x01\x01\x00\xc9\xfe\x92"
    "\xef\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    69);

class Resources : public PageFixture {
 protected:
  // Both resource files are always written, even with empty bodies, so index 0 and index 1 exist
  // in each test. docResBase reaches only DocumentRes.xml; PublicRes.xml keeps the default base of
  // ResXml. Stored paths in extra are full package paths, not relative to either base.
  void OpenRes(const std::string& publicRes, const std::string& documentRes, const Files& extra = {},
               const std::string& docResBase = "Res") {
    Files files = {{"Doc_0/PublicRes.xml", ResXml(publicRes)},
                   {"Doc_0/DocumentRes.xml", ResXml(documentRes, docResBase)}};
    for (const auto& f : extra) files.push_back(f);
    Open("<ofd:PublicRes>PublicRes.xml</ofd:PublicRes><ofd:DocumentRes>DocumentRes.xml</ofd:DocumentRes>", {""},
         files);
  }
};

TEST_F(Resources, Fonts) {
  OpenRes("<ofd:Fonts>"
          "<ofd:Font ID=\"2\" FontName=\"Arial,BOLD\" CharSet=\"PRC\"/>"
          "<ofd:Font ID=\"3\" FontName=\",Bold\" CharSet=\"prc\" Italic=\"true\"/>"
          "<ofd:Font ID=\"4\" FontName=\"Song,Italic\" CharSet=\"johab\" Bold=\"true\" FixedWidth=\"true\">"
          "<ofd:FontFile>font.ttf</ofd:FontFile></ofd:Font>"
          "<ofd:Font ID=\"f1\" FontName=\"Named\"/></ofd:Fonts>",
          "");
  // Style comes from the attributes and from the name's suffix together. "Arial,BOLD" is bold
  // whatever the letter case, while ",Bold" has no family before the comma and does not count, so
  // font 3 is only italic through its attribute. Font 4 gets italic from the name and bold from
  // the attribute. CharSet does respect case: "prc" gives 2, "PRC" falls back to 0.
  struct Case {
    int id;
    bool bold, italic;
    int charSet;
    const char* file;
  } cases[] = {{2, true, false, 0, ""}, {3, false, true, 2, ""}, {4, true, true, 6, "Doc_0/Res/font.ttf"}};
  for (const auto& c : cases) {
    COFD_Font* font = doc_->GetFont(c.id);
    ASSERT_NE(nullptr, font) << c.id;
    EXPECT_EQ(c.bold, font->IsBold()) << c.id;
    EXPECT_EQ(c.italic, font->IsItalic()) << c.id;
    EXPECT_EQ(c.charSet, font->GetCharSet()) << c.id;
    EXPECT_EQ(c.file, Str(font->GetFontFile())) << c.id;
  }
  ASSERT_NE(nullptr, doc_->GetFontByTextId("f1"));
  EXPECT_EQ(nullptr, doc_->GetFontByTextId(""));
  COFD_Font* font = doc_->GetFont(4);
  // After 9 is set the attribute reads as empty, so the old "johab" must not survive.
  // SetBold(false) likewise leaves no "false" text behind.
  font->SetCharSet(9);
  EXPECT_EQ("", Str(font->GetElement()->GetAttribute("CharSet")));
  font->SetBold(false);
  EXPECT_EQ("", Str(font->GetElement()->GetAttribute("Bold")));
  // The setter takes a full package path and stores it relative to the resource base: with
  // Doc_0/Res as base, Doc_0/Res/sub/other.ttf becomes sub/other.ttf.
  font->SetFontFile("Doc_0/Res/sub/other.ttf");
  EXPECT_EQ("sub/other.ttf", Str(OFD_ChildText(font->GetElement(), "FontFile")));
  // A missing embedded file gives an empty font object, not a crash.
  EXPECT_NE(nullptr, font->LoadFont());
}

TEST_F(Resources, ColorSpaces) {
  OpenRes("<ofd:ColorSpaces>"
          "<ofd:ColorSpace ID=\"2\" Type=\"cmyk\"/><ofd:ColorSpace ID=\"3\" Type=\"Lab\"/>"
          "<ofd:ColorSpace ID=\"4\" Type=\"RGB\" BitsPerComponent=\"4\"><ofd:Palette><ofd:CV>255 0 0</ofd:CV>"
          "<ofd:CV>7</ofd:CV></ofd:Palette></ofd:ColorSpace>"
          "<ofd:ColorSpace ID=\"5\" Type=\"GRAY\"><ofd:Palette><ofd:CV>16</ofd:CV></ofd:Palette></ofd:ColorSpace>"
          "</ofd:ColorSpaces>",
          "");
  // Type names match in any letter case, so "cmyk" gives four components. An unknown name such as
  // "Lab" falls back to RGB instead of failing.
  EXPECT_EQ(COFD_ColorSpace::kCMYK, doc_->GetColorSpace(2)->GetType());
  EXPECT_EQ(4, doc_->GetColorSpace(2)->GetComponentCount());
  EXPECT_EQ(COFD_ColorSpace::kRGB, doc_->GetColorSpace(3)->GetType());
  COFD_ColorSpace* palette = doc_->GetColorSpace(4);
  // Palette entries are packed with red in the lowest byte, so "255 0 0" reads as 255. The entry
  // "7" has too few components for RGB and becomes 0, but it keeps its slot so that later indexes
  // do not shift. In the gray space one value fills all three bytes: 16 gives 0x101010.
  ASSERT_EQ(2, palette->GetPalette().GetSize());
  EXPECT_EQ(255u, palette->GetPalette()[0]);
  EXPECT_EQ(0u, palette->GetPalette()[1]);
  EXPECT_EQ(4, palette->GetBitsPerComponent());
  EXPECT_EQ(0x101010u, doc_->GetColorSpace(5)->GetPalette()[0]);
  uint32_t rgb = 0;
  EXPECT_FALSE(palette->TransformColor(COFD_ColorSpace::kInputRGB8, 0xFF, &rgb));
  // Two calls must return the same pointer, so a stock space is made once per document. An index
  // without a stock space gives null.
  EXPECT_EQ(doc_->GetStockColorSpace(2), doc_->GetStockColorSpace(2));
  EXPECT_EQ(nullptr, doc_->GetStockColorSpace(4));
}

TEST_F(Resources, MultiMediaBaseFoldersAndBitmaps) {
  // The base moves the lookup folder: "Res" leads to Doc_0/Res, an empty base to Doc_0 itself. The
  // "weird" row shows that an unknown Format does not stop the image from decoding.
  struct Case {
    const char* base;
    const char* format;
    const char* stored;
    bool decodes;
  } cases[] = {
      {"Res", "PNG", "Doc_0/Res/Image_0.png", true},
      {"", "png", "Doc_0/Image_0.png", true},
      {"Res", "weird", "Doc_0/Res/Image_0.png", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    // Each row opens a new document, so pointers taken from doc_ in one pass must not be used in
    // the next.
    OpenRes("",
            std::string("<ofd:MultiMedias><ofd:MultiMedia ID=\"2\" Format=\"") + c.format +
                "\"><ofd:MediaFile>Image_0.png</ofd:MediaFile></ofd:MultiMedia>"
                "<ofd:MultiMedia ID=\"3\" Format=\"jpg\"><ofd:MediaFile>none.jpg</ofd:MediaFile></ofd:MultiMedia>"
                "</ofd:MultiMedias>",
            {{c.stored, kPng}}, c.base);
    // Without BaseLoc the root attribute is written empty: the file's own
    // folder counts.
    COFD_MultiMedia* media = doc_->GetMultiMedia(2);
    ASSERT_NE(nullptr, media);
    EXPECT_EQ(c.stored, Str(media->GetMediaFile()));
    CCA_Dib* bitmap = media->GetBitmap(doc_.get());
    // This has to stay an ASSERT, because the next line dereferences the bitmap.
    ASSERT_EQ(c.decodes, bitmap != nullptr);
    EXPECT_EQ(1, bitmap->GetWidth());
    EXPECT_EQ(bitmap, media->GetBitmap(doc_.get()));  // from the cache
    // The record for a missing media file still loads; only its bitmap is null.
    EXPECT_EQ(nullptr, doc_->GetMultiMedia(3)->GetBitmap(doc_.get()));
  }
}

TEST_F(Resources, AddersAndCompositeUnits) {
  OpenRes("", "");
  // Peeking does not use up the ID: the first adder called afterwards receives exactly this
  // number.
  const unsigned next = doc_->PeekNextUnitID();
  COFD_ColorSpace* gray = doc_->AddColorSpace(COFD_ColorSpace::kGray);
  ASSERT_NE(nullptr, gray);
  EXPECT_EQ(static_cast<int>(next), gray->GetID());
  EXPECT_EQ(COFD_ColorSpace::kGray, gray->GetType());
  COFD_Font* font = doc_->AddFont();
  ASSERT_NE(nullptr, font);
  font->SetFontName(u"SimSun");
  COFD_CompositeGraphicUnit* unit = doc_->AddCompositeGraphicUnit();
  ASSERT_NE(nullptr, unit);
  unit->SetWidth(12.5f);
  unit->SetHeight(4);
  // The path is handed to the block and the block to the unit; the test deletes neither of them.
  COFD_PageBlock* block = COFD_PageBlock::Create(doc_.get());
  COFD_PathObject* path = COFD_PathObject::Create(doc_.get());
  path->m_path.MoveTo(0, 0);
  path->m_path.LineTo(1, 1);
  block->AddObject(path);
  unit->SetContent(block);
  // The same IDs are found again, in the files their kinds go to.
  EXPECT_EQ(gray, doc_->GetColorSpace(gray->GetID()));
  EXPECT_EQ(font, doc_->GetFont(font->GetID()));
  EXPECT_EQ(unit, doc_->GetCompositeGraphicUnit(unit->GetID()));
  // Both files started with empty bodies, so these group elements exist only because the adders
  // created them.
  EXPECT_NE(nullptr, doc_->GetResourceFile(0)->GetRoot()->GetChild("ColorSpaces"));
  EXPECT_NE(nullptr, doc_->GetResourceFile(1)->GetRoot()->GetChild("CompositeGraphicUnits"));
  // The ID is copied before reopening, since unit belongs to the document that SaveAndReopen
  // replaces.
  const int unitID = unit->GetID();
  SaveAndReopen();
  COFD_CompositeGraphicUnit* again = doc_->GetCompositeGraphicUnit(unitID);
  ASSERT_NE(nullptr, again);
  EXPECT_FLOAT_EQ(12.5f, again->GetWidth());
  ASSERT_NE(nullptr, again->GetContent());
  ASSERT_EQ(1, again->GetContent()->GetObjectCount());
  // One MoveTo and one LineTo make two points. The cast relies on the path being the only object
  // added to the block.
  EXPECT_EQ(2, static_cast<COFD_PathObject*>(again->GetContent()->GetObjectAt(0))->m_path.GetPointCount());
}

// A unit whose content uses the unit itself loads without looping.
TEST_F(Resources, SelfReferringCompositeUnit) {
  OpenRes("", "<ofd:CompositeGraphicUnits><ofd:CompositeGraphicUnit ID=\"2\"><ofd:Content>"
              "<ofd:CompositeObject ID=\"3\" ResourceID=\"2\"/></ofd:Content></ofd:CompositeGraphicUnit>"
              "</ofd:CompositeGraphicUnits>");
  COFD_CompositeGraphicUnit* unit = doc_->GetCompositeGraphicUnit(2);
  ASSERT_NE(nullptr, unit);
  ASSERT_EQ(1, unit->GetContent()->GetObjectCount());
  // The inner object is kept, but its link back to unit 2 stays null, and that is what breaks the
  // cycle. Code that walks m_unit therefore has to expect null.
  EXPECT_EQ(nullptr, static_cast<COFD_CompositeObject*>(unit->GetContent()->GetObjectAt(0))->m_unit);
}

TEST_F(Resources, DocumentActionsSaved) {
  OpenRes("", "");
  auto* actions = new COFD_ActionArray();
  auto* uri = new COFD_ActionURI();
  uri->m_uri = u"http://example.com/";
  actions->Add(uri);
  doc_->SetActions(actions);
  SaveAndReopen();
  // The array checked here was rebuilt from the saved XML, so both the writing and the reading of
  // the URI action are covered.
  ASSERT_NE(nullptr, doc_->GetActions());
  ASSERT_EQ(1, doc_->GetActions()->GetSize());
  EXPECT_EQ(OFD_ACTION_URI, (*doc_->GetActions())[0]->m_type);
}

}  // namespace
