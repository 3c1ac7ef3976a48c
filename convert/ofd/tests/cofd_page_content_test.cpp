// Page content read, written and read again; DrawParam chains, colours and
// text layout.
#include <memory>

#include "base/font/cca_font.h"
#include "ofd/cofd_clips.h"
#include "ofd/cofd_color.h"
#include "ofd/cofd_content_writer.h"
#include "ofd/cofd_page_object.h"
#include "ofd/cofd_resource.h"
#include "ofd/cofd_resource_file.h"
#include "ofd/cofd_shading.h"
#include "ofd/cofd_text_object.h"
#include "ofd/ofd_codecs.h"
#include "ofd/ofd_xml.h"
#include "ofd_page_fixture.h"

namespace {

using namespace ofdtest;

// Shared helpers for tests that compare a loaded page with what the writer makes of it. They work
// on the document and page that the fixture currently holds, so a page must be loaded before
// Object is called.
class PageContent : public PageFixture {
 protected:
  // The page's layers as the writer puts them.
  std::string Written(COFD_Page* page) {
    // Writes into a separate XML document, so the package is not touched. The resulting text
    // serves as a fingerprint: two pages with equal text were written alike.
    COFD_ContentWriter writer;
    std::unique_ptr<ICA_XMLDoc> doc(CCA_Context::Get()->GetXmlModule()->CreateDoc());
    doc->SetRoot(writer.WriteContent(page));
    return XmlText(doc.get());
  }
  void OpenFixture() { Open(FixtureCommon(), {kFixtureContent}, FixtureFiles()); }
  template <class T>
  T* Object(int layer, int index) {
    // The cast is unchecked. The caller must know from the page's XML which kind of object stands
    // at this index.
    return static_cast<T*>(page_->GetLayer(layer)->GetObjectAt(index));
  }
};

// Round trip of a page with ten kinds and variants of objects. The writer's text must be equal
// before and after, and the later checks look into single objects, because equal text alone would
// not reveal something that was already lost in the first load.
TEST_F(PageContent, FixtureSurvivesWriteAndReload) {
  OpenFixture();
  COFD_Page* page = Load(0);
  ASSERT_NE(nullptr, page);
  ASSERT_EQ(2, page->GetLayerCount());
  ASSERT_EQ(10, page->GetLayer(0)->GetObjectCount());
  const std::string first = Written(page);
  // Without this mark the save would leave Content.xml as it was, and the reload would not test
  // the writer at all.
  page->SetContentModified();
  SaveAndReopen();
  // The reopen replaces the document, so the earlier page pointer must not be used any more and
  // the page is fetched again.
  page = Load(0);
  ASSERT_NE(nullptr, page);
  EXPECT_EQ(first, Written(page));
  // Kinds in order, each with its ID.
  const int kinds[] = {2, 2, 2, 2, 3, 1, 4, 5, 6, 7};
  // Objects are found by position below, so this order has to hold first: four paths, then the
  // text at index 4, the image at 5, the composite at 7 and the SVG object at 8.
  const unsigned ids[] = {20, 21, 22, 23, 30, 40, 41, 42, 43, 44};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(kinds[i], page->GetLayer(0)->GetObjectAt(i)->GetType()) << i;
    EXPECT_EQ(ids[i], page->GetLayer(0)->GetObjectAt(i)->GetID()) << i;
  }
  // The image keeps its border through the write.
  auto* image = Object<COFD_ImageObject>(0, 5);
  ASSERT_TRUE(image->HasBorder());
  EXPECT_FLOAT_EQ(0.7f, image->Border().m_LineWidth);
  EXPECT_FLOAT_EQ(1, image->Border().m_HorizonalCornerRadius);
  ASSERT_NE(nullptr, image->Border().m_BorderColor);
  EXPECT_EQ(0xFFFF00FFu, image->Border().m_BorderColor->GetARGB());
  // Both TextCodes and the substitution keep their places.
  auto* text = Object<COFD_TextObject>(0, 4);
  ASSERT_EQ(2, text->GetTextCodes().GetSize());
  EXPECT_EQ(1, text->GetTextCodes()[1].transforms.GetSize());
  const auto& glyphs = text->GetGlyphs();
  ASSERT_EQ(6, glyphs.GetSize());
  // Absolute positions over both TextCodes. The last two values are equal because the sixth entry
  // has no glyph of its own and stays where the substituted glyph before it stands.
  const float xs[] = {10, 15, 20, 30, 34, 34};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(xs[i], glyphs[i].x) << i;
  // The high bit marks a glyph index that came from a CGTransform, here index 77. The value with
  // all bits set marks a character that a substitution left without a glyph.
  EXPECT_EQ(77u | 0x80000000u, glyphs[4].glyph);
  EXPECT_EQ(0xFFFFFFFFu, glyphs[5].glyph);
  EXPECT_FLOAT_EQ(25, glyphs[3].y);
  // Clips, shadings and the pattern.
  auto* clipped = Object<COFD_PathObject>(0, 0);
  ASSERT_NE(nullptr, clipped->GetClips());
  ASSERT_EQ(1, clipped->GetClips()->GetClipCount());
  EXPECT_NE(nullptr, clipped->GetClips()->GetClip(0)->GetArea(0)->GetPath());
  EXPECT_EQ(128, clipped->m_Alpha);
  ASSERT_NE(nullptr, clipped->GetActions());
  auto* shaded = Object<COFD_PathObject>(0, 1);
  ASSERT_NE(nullptr, shaded->GetFillColor()->GetShading());
  EXPECT_EQ(COFD_Shading::kAxial, shaded->GetFillColor()->GetShading()->GetKind());
  EXPECT_EQ(2, shaded->GetFillColor()->GetShading()->GetSegmentCount());
  // The cast relies on the third path being filled with a Gouraud shading, which the point count
  // and background colour then confirm.
  auto* gouraud = static_cast<COFD_GouraudBase*>(Object<COFD_PathObject>(0, 2)->GetFillColor()->GetShading());
  EXPECT_EQ(3, gouraud->GetPointCount());
  EXPECT_NE(nullptr, gouraud->GetBackColor());
  COFD_Pattern* pattern = Object<COFD_PathObject>(0, 3)->GetFillColor()->GetPattern();
  ASSERT_NE(nullptr, pattern);
  EXPECT_FLOAT_EQ(5, pattern->m_XStep);
  EXPECT_FLOAT_EQ(4, pattern->m_YStep);
  ASSERT_NE(nullptr, pattern->GetCellContent());
  // The pattern's cell is loaded as content with objects of its own, so it has to survive the
  // write along with the path that uses it.
  EXPECT_EQ(1, pattern->GetCellContent()->GetObjectCount());
  // Palette entry 1 has too few values and reads as 0: white.
  EXPECT_EQ(0xFFFFFFFFu, Object<COFD_PathObject>(0, 3)->GetStrokeColor()->GetARGB());
  auto* composite = Object<COFD_CompositeObject>(0, 7);
  ASSERT_NE(nullptr, composite->m_unit);
  EXPECT_EQ(1, composite->m_unit->GetContent()->GetObjectCount());
  EXPECT_NE(nullptr, composite->m_unit->GetThumbnail());
  EXPECT_FALSE(Object<COFD_SvgObject>(0, 8)->m_Visible);
}

// DrawParams 5 and 6 name each other: the chain stops at the repeat.
TEST_F(PageContent, RelativeCycleStops) {
  OpenFixture();
  COFD_Page* page = Load(0);
  // Asking for 5 follows the link to 6 and stops when that leads back to 5. The parent's values
  // are applied first and the named one's last, so 5 wins where both set a value.
  COFD_DrawParam* five = page->GetDrawParam(5);
  ASSERT_NE(nullptr, five);
  EXPECT_FLOAT_EQ(2, five->m_lineWidth);  // 6 applies first, then 5
  EXPECT_EQ(1, five->m_join);
  EXPECT_EQ(2, five->m_cap);
  EXPECT_EQ(2, five->m_dashPattern.GetSize());
  // The layer's DrawParam applies under the object's own attributes.
  auto* path = Object<COFD_PathObject>(0, 0);
  // The path's own line width wins over the one from the layer's DrawParam, while the join, which
  // comes from the DrawParam, shows through.
  EXPECT_FLOAT_EQ(0.5f, path->m_LineWidth);
  EXPECT_EQ(1, path->m_Join);
  // GetRGB and GetARGB order the bytes differently: red is 0x0000FF here, but 0xFFFF0000 from
  // GetARGB.
  EXPECT_EQ(0x0000FFu, path->GetFillColor()->GetRGB());  // red in the low byte
  // A DrawParam-named object writes only what differs from it.
  auto* under = Object<COFD_PathObject>(1, 0);
  EXPECT_EQ(6u, under->m_DrawParamID);
  EXPECT_FLOAT_EQ(1, under->m_LineWidth);  // 5 applies first, then 6
  EXPECT_EQ(1, under->m_Join);
  const std::string text = Written(page);
  const size_t at = text.find("ID=\"50\"");
  ASSERT_NE(std::string::npos, at);
  // Cuts the text down to the start tag of object 50, so the searches below cannot match
  // attributes of other elements. LineWidth and Cap must be absent because DrawParam 6 already
  // supplies them.
  const std::string element = text.substr(at, text.find('>', at) - at);
  EXPECT_NE(std::string::npos, element.find("DrawParam=\"6\""));
  EXPECT_EQ(std::string::npos, element.find("LineWidth"));
  EXPECT_EQ(std::string::npos, element.find("Cap"));
}

// Checks which attribute values override DrawParam 5, which gives width 2, two dashes and join 1.
// Width 0 is a real value and is taken, but -1 is ignored and the inherited 2 stays. An unknown
// Join is not ignored: "odd" gives 0, the same as Miter, and not the inherited 1.
TEST_F(PageContent, DrawParamEdgeCases) {
  struct Case {
    const char* attrs;
    float width;
    int dashes;
    int join;
  } cases[] = {
      {"LineWidth=\"0\"", 0, 2, 1},
      {"LineWidth=\"-1\"", 2, 2, 1},
      {"DashPattern=\"0 0\"", 2, 2, 1},
      {"DashPattern=\"3 0\"", 2, 2, 1},
      {"Join=\"Miter\"", 2, 2, 0},
      {"Join=\"odd\" DashPattern=\"1 2 3\"", 2, 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attrs);
    // The document is opened anew for each case, because the attribute under test is part of the
    // page's XML and is resolved against the DrawParam during loading.
    Open(FixtureCommon(),
         {std::string("<ofd:Content><ofd:Layer><ofd:PathObject ID=\"60\" DrawParam=\"5\" ") + c.attrs +
          "/></ofd:Layer></ofd:Content>"},
         FixtureFiles());
    auto* path = static_cast<COFD_PathObject*>(Load(0)->GetLayer(0)->GetObjectAt(0));
    EXPECT_FLOAT_EQ(c.width, path->m_LineWidth);
    EXPECT_EQ(c.dashes, path->m_DashPattern.GetSize());
    EXPECT_EQ(c.join, path->m_Join);
  }
}

// Shows what objects hold when their attributes are missing or out of range, and how the writer
// treats such defaults. The unknown element is skipped without failing the layer, so two objects
// remain.
TEST_F(PageContent, ObjectDefaults) {
  Open("", {"<ofd:Content><ofd:Layer><ofd:PathObject Alpha=\"300\"/><ofd:ImageObject/>"
            "<ofd:Unknown/></ofd:Layer></ofd:Content>"});
  COFD_Page* page = Load(0);
  ASSERT_EQ(2, page->GetLayer(0)->GetObjectCount());
  auto* path = Object<COFD_PathObject>(0, 0);
  // Alpha is kept in one byte without clamping: 300 - 256 = 44.
  EXPECT_EQ(44, path->m_Alpha);
  EXPECT_FALSE(path->m_Fill);
  EXPECT_TRUE(path->m_Stroke);
  // The default fill is fully transparent and the default stroke is opaque black, which matches a
  // path that is stroked and not filled.
  EXPECT_EQ(0x00000000u, path->GetFillColor()->GetARGB());
  EXPECT_EQ(0xFF000000u, path->GetStrokeColor()->GetARGB());
  EXPECT_FLOAT_EQ(0.353f, path->m_LineWidth);
  // A default path writes no colour and no line attribute; a text object
  // writes both colours.
  COFD_ContentWriter writer;
  // The element is built on its own, outside a document, so the writer can be tested for one
  // object without saving a page.
  std::unique_ptr<ICA_XMLNode> element(OFD_CreateElement("PathObject"));
  writer.WritePathObject(path, element.get());
  EXPECT_EQ(0, element->GetChildCount());
  COFD_TextObject text;
  std::unique_ptr<ICA_XMLNode> textElement(OFD_CreateElement("TextObject"));
  writer.WriteTextObject(&text, textElement.get());
  EXPECT_NE(nullptr, textElement->GetChild("FillColor"));
  EXPECT_NE(nullptr, textElement->GetChild("StrokeColor"));
}

// Covers the ways a colour value can be written. Components may be decimal or hexadecimal, and
// bracketed forms put alpha first when the letters start with A. A separate Alpha attribute wins
// over the bracketed one: 128 in brackets with Alpha 64 gives 0x40. A single value in the default
// space lacks components, so it reads as black and out of range; palette index 7 also reads as
// black but counts as in range.
TEST_F(PageContent, ColorValues) {
  Open(FixtureCommon(), {""}, FixtureFiles());
  struct Case {
    const char* xml;
    uint32_t argb;
    bool inRange;
  } cases[] = {
      {"<ofd:FillColor Value=\"255 0 0\"/>", 0xFFFF0000u, true},
      {"<ofd:FillColor Value=\"#FF #80 #00\"/>", 0xFFFF8000u, true},
      {"<ofd:FillColor Value=\"128\"/>", 0xFF000000u, false},
      {"<ofd:FillColor Value=\"[AR 128 255 0 0]\"/>", 0x80FF0000u, true},
      {"<ofd:FillColor Value=\"[AR 128 255 0 0]\" Alpha=\"64\"/>", 0x40FF0000u, true},
      {"<ofd:FillColor Value=\"[G 200]\"/>", 0xFFC8C8C8u, true},
      {"<ofd:FillColor Value=\"[AG 16 200]\"/>", 0x10C8C8C8u, true},
      {"<ofd:FillColor Value=\"[R 0 0 255]\"/>", 0xFF0000FFu, true},
      {"<ofd:FillColor ColorSpace=\"3\" Value=\"100\"/>", 0xFF646464u, true},
      {"<ofd:FillColor ColorSpace=\"4\" Index=\"0\"/>", 0xFFFF0000u, true},
      {"<ofd:FillColor ColorSpace=\"4\" Index=\"7\"/>", 0xFF000000u, true},
  };
  // Counted before the loop, so the comparison afterwards can show whether parsing added a colour
  // space to the document's resources.
  const int before = doc_->GetResourceFileAt(0)->GetRoot()->GetChild("ColorSpaces")->GetChildCount();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    // The wrapper element declares the ofd prefix, without which the fragment would not parse as
    // namespaced XML.
    std::unique_ptr<ICA_XMLDoc> xml(ParseXml(std::string("<ofd:X xmlns:ofd=\"") + kNs + "\">" + c.xml + "</ofd:X>"));
    COFD_Color color;
    color.Load(doc_.get(), xml->GetRoot()->GetChild(0), nullptr);
    EXPECT_EQ(c.argb, color.GetARGB());
    EXPECT_EQ(c.inRange, color.IsInRange());
  }
  // The GRAY short forms use the stock space: no resource is added.
  EXPECT_EQ(before, doc_->GetResourceFileAt(0)->GetRoot()->GetChild("ColorSpaces")->GetChildCount());
  // Reading a colour must not mark the document as changed, or merely viewing a page would lead to
  // a rewrite.
  EXPECT_FALSE(doc_->IsModified());
  // A pattern colour keeps alpha 255 whatever the attribute says.
  std::unique_ptr<ICA_XMLDoc> xml(ParseXml(std::string("<ofd:C xmlns:ofd=\"") + kNs +
                                           "\" Alpha=\"128\"><ofd:Pattern Width=\"10\"/></ofd:C>"));
  COFD_Color patterned;
  patterned.Load(doc_.get(), xml->GetRoot(), nullptr);
  EXPECT_EQ(255, patterned.GetAlpha());
  ASSERT_NE(nullptr, patterned.GetPattern());
  // The pattern gives no XStep, so its Width of 10 serves as the step.
  EXPECT_FLOAT_EQ(10, patterned.GetPattern()->m_XStep);
}

// Setting an RGB value converts it into the colour's own space, so reading it back may give
// another value. Red is in the low byte. In CMYK, 0x808080 becomes 0x7F for all four inks, and 255
// - 127 - 127 = 1 gives 0x010101 on the way back.
TEST_F(PageContent, SetRGBBySpace) {
  std::unique_ptr<COFD_ColorSpace> gray(COFD_ColorSpace::Create(COFD_ColorSpace::kGray));
  std::unique_ptr<COFD_ColorSpace> cmyk(COFD_ColorSpace::Create(COFD_ColorSpace::kCMYK));
  struct Case {
    COFD_ColorSpace* space;
    uint32_t rgb;
    uint32_t cmyk;
    uint32_t back;
  } cases[] = {
      {cmyk.get(), 0x0000FF, 0x00FFFF00u, 0x0000FF},
      {cmyk.get(), 0x808080, 0x7F7F7F7Fu, 0x010101},
      {gray.get(), 0x32C864, 0x00000066u, 0x999999},
      {gray.get(), 0xFFFFFF, 0x00000000u, 0xFFFFFF},
  };
  for (const auto& c : cases) {
    COFD_Color color;
    // The space has to be set first, because SetRGB converts into the space that is current at
    // that moment.
    color.SetColorSpace(c.space);
    color.SetRGB(c.rgb);
    EXPECT_EQ(c.cmyk, color.GetCMYK());
    EXPECT_EQ(c.back, color.GetRGB());
  }
}

// Checks glyph positions and kinds for TextCode and CGTransform combinations. A single DeltaX of 5
// serves each gap, giving 10, 15, 20, 25, and surplus deltas are ignored. One character replaced
// by three glyphs uses three positions, so the next character moves to the fourth. A TextCode
// without X takes over the previous one's 30. A transform with a CodeCount of 0 has no effect, and
// an empty TextCode adds no glyph.
TEST_F(PageContent, TextLayout) {
  Open(FixtureCommon(), {""}, FixtureFiles());
  struct Case {
    const char* children;
    std::vector<float> xs;
    std::vector<uint32_t> glyphFlags;  // 1 CGTransform, 2 none, 0 plain
  } cases[] = {
      {"<ofd:TextCode X=\"10\" Y=\"0\" DeltaX=\"5\">abcd</ofd:TextCode>", {10, 15, 20, 25}, {0, 0, 0, 0}},
      {"<ofd:TextCode X=\"10\" Y=\"0\" DeltaX=\"5 6 7\">ab</ofd:TextCode>", {10, 15}, {0, 0}},
      // A run longer than the text can use: expanded only as far as needed.
      {"<ofd:TextCode X=\"10\" Y=\"0\" DeltaX=\"g 2000000000 1\">abc</ofd:TextCode>", {10, 11, 12}, {0, 0, 0}},
      {"<ofd:TextCode X=\"10\" Y=\"0\" DeltaY=\"g 100000000 1\" DeltaX=\"g 100000000 2\">ab</ofd:TextCode>",
       {10, 12},
       {0, 0}},
      // A CGTransform with more glyphs than characters uses more positions.
      {"<ofd:CGTransform CodePosition=\"0\" CodeCount=\"1\" GlyphCount=\"3\"><ofd:Glyphs>36 37 38</ofd:Glyphs>"
       "</ofd:CGTransform><ofd:TextCode X=\"0\" Y=\"0\" DeltaX=\"g 2000000000 4\">ab</ofd:TextCode>",
       {0, 4, 8, 12},
       {1, 1, 1, 0}},
      {"<ofd:CGTransform CodePosition=\"1\" CodeCount=\"2\"><ofd:Glyphs>9</ofd:Glyphs></ofd:CGTransform>"
       "<ofd:TextCode X=\"0\" Y=\"0\" DeltaX=\"3 3\">abc</ofd:TextCode>",
       {0, 3, 3},
       {0, 1, 2}},
      {"<ofd:TextCode X=\"30\" Y=\"0\">a</ofd:TextCode><ofd:TextCode Y=\"5\">b</ofd:TextCode>", {30, 30}, {0, 0}},
      {"<ofd:CGTransform CodePosition=\"0\" CodeCount=\"0\"><ofd:Glyphs>9</ofd:Glyphs></ofd:CGTransform>"
       "<ofd:TextCode X=\"1\" Y=\"0\">a</ofd:TextCode><ofd:TextCode X=\"2\"/>",
       {1},
       {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.children);
    std::unique_ptr<ICA_XMLDoc> xml(ParseXml(std::string("<ofd:TextObject xmlns:ofd=\"") + kNs +
                                             "\" Font=\"7\" Size=\"2\">" + c.children + "</ofd:TextObject>"));
    COFD_TextObject text;
    text.Load(doc_.get(), xml->GetRoot(), nullptr);
    const auto& glyphs = text.GetGlyphs();
    // Fatal on a mismatch, because the loop below indexes the expected lists by glyph number.
    ASSERT_EQ(static_cast<int>(c.xs.size()), glyphs.GetSize());
    // No more positions are kept than the glyphs can use.
    for (int k = 0; k < text.GetTextCodes().GetSize(); ++k) {
      // Four is the highest glyph count among the cases. The bound proves that a run such as "g
      // 2000000000 4" is cut during expansion and does not fill memory with positions nobody can
      // use.
      EXPECT_LE(text.GetTextCodes()[k].x.GetSize(), 4);
      EXPECT_LE(text.GetTextCodes()[k].y.GetSize(), 4);
    }
    for (int i = 0; i < glyphs.GetSize(); ++i) {
      EXPECT_FLOAT_EQ(c.xs[i], glyphs[i].x) << i;
      // The all-ones value also has the high bit set, so it must be tested before the CGTransform
      // bit, or a missing glyph would be taken for a substituted one.
      const uint32_t flag = glyphs[i].glyph == 0xFFFFFFFFu ? 2 : (glyphs[i].glyph & 0x80000000u) ? 1 : 0;
      EXPECT_EQ(c.glyphFlags[i], flag) << i;
    }
  }
}

// Past the end of the position list each glyph moves on by its own width;
// the last glyph of a TextCode needs no width.
TEST_F(PageContent, TextLayoutPastPositions) {
  Open(FixtureCommon(), {""}, FixtureFiles());
  // The cases cover no deltas, a single delta, more glyphs than characters, and fewer glyphs than
  // characters, because the step width belongs to the glyph and not to the character it came from.
  const char* const cases[] = {
      "<ofd:TextCode X=\"10\" Y=\"0\">abc</ofd:TextCode>",
      "<ofd:TextCode X=\"10\" Y=\"0\" DeltaX=\"4\">abc</ofd:TextCode>",
      "<ofd:CGTransform CodePosition=\"0\" CodeCount=\"1\" GlyphCount=\"3\"><ofd:Glyphs>36 37 38</ofd:Glyphs>"
      "</ofd:CGTransform><ofd:TextCode X=\"10\" Y=\"0\">ab</ofd:TextCode>",
      "<ofd:CGTransform CodePosition=\"1\" CodeCount=\"2\" GlyphCount=\"1\"><ofd:Glyphs>37</ofd:Glyphs>"
      "</ofd:CGTransform><ofd:TextCode X=\"10\" Y=\"0\">abc</ofd:TextCode>",
  };
  for (const char* children : cases) {
    SCOPED_TRACE(children);
    std::unique_ptr<ICA_XMLDoc> xml(ParseXml(std::string("<ofd:TextObject xmlns:ofd=\"") + kNs +
                                             "\" Font=\"7\" Size=\"2\">" + children + "</ofd:TextObject>"));
    COFD_TextObject text;
    text.Load(doc_.get(), xml->GetRoot(), nullptr);
    ASSERT_NE(nullptr, text.m_font);
    // The expected positions are computed from the same font the text uses, so the test does not
    // depend on which font file the system provides.
    CCA_Font* font = text.m_font->LoadFont();
    ASSERT_NE(nullptr, font);
    const auto& glyphs = text.GetGlyphs();
    ASSERT_GE(glyphs.GetSize(), 2);
    EXPECT_FLOAT_EQ(10, glyphs[0].x);
    const auto& xs = text.GetTextCodes()[0].x;
    float x = 10;
    // Holds the last glyph that was really placed; its width decides where the next one goes.
    uint32_t previous = glyphs[0].glyph;
    for (int i = 1; i < glyphs.GetSize(); ++i) {
      if (glyphs[i].glyph == 0xFFFFFFFFu) {
        // An entry without a glyph takes no space. It shares its predecessor's position, and
        // neither x nor the previous glyph is updated for it.
        EXPECT_FLOAT_EQ(glyphs[i - 1].x, glyphs[i].x) << i;
        continue;
      }
      // A listed position takes precedence. Otherwise the step is the glyph width in thousandths
      // of the font size: a width of 500 at size 2 moves x by 1. The mask removes the CGTransform
      // bit, which is not part of the glyph index.
      x = i < xs.GetSize() ? xs[i] : x + static_cast<float>(font->GetGlyphWidth(previous & 0x7FFFFFFFu)) * 2 / 1000.0f;
      EXPECT_FLOAT_EQ(x, glyphs[i].x) << i;
      previous = glyphs[i].glyph;
    }
    // A real font moves the glyphs apart.
    EXPECT_GT(glyphs[glyphs.GetSize() - 1].x, 10) << glyphs.GetSize();
  }
}

// At size 1, or without a Size, a requested stroke is turned into weight 700 and the stroke flag
// is cleared; 1.0004 is close enough to count as 1. At size 3 the stroke stays and the weight is
// 400. A Weight of 0 also reads as 400.
TEST_F(PageContent, TextAttributes) {
  Open(FixtureCommon(), {""}, FixtureFiles());
  struct Case {
    const char* attrs;
    bool stroke;
    int weight;
    bool hasFont;
  } cases[] = {
      {"Font=\"7\" Stroke=\"true\" Size=\"1.0004\"", false, 700, true},
      {"Font=\"7\" Stroke=\"true\"", false, 700, true},
      {"Font=\"7\" Stroke=\"true\" Size=\"3\"", true, 400, true},
      {"Font=\"99\" Weight=\"0\"", false, 400, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attrs);
    std::unique_ptr<ICA_XMLDoc> xml(ParseXml(std::string("<ofd:TextObject xmlns:ofd=\"") + kNs + "\" " + c.attrs +
                                             "><ofd:TextCode X=\"0\" Y=\"0\">a</ofd:TextCode></ofd:TextObject>"));
    COFD_TextObject text;
    text.Load(doc_.get(), xml->GetRoot(), nullptr);
    EXPECT_EQ(c.stroke, text.m_Stroke);
    EXPECT_EQ(c.weight, text.m_Weight);
    EXPECT_EQ(c.hasFont, text.m_font != nullptr);
    // Without a resolvable font the TextCodes are not kept, so font 99 leaves the object with no
    // text to lay out.
    EXPECT_EQ(c.hasFont ? 1 : 0, text.GetTextCodes().GetSize());
  }
}

// Loads a page that names two existing templates and one unknown ID. The reference to 5 is
// dropped, which leaves a count of 2. Template 71 names itself, so both loading and saving have to
// end in spite of the cycle.
TEST_F(PageContent, TemplatesAndTheirCycles) {
  const std::string templates =
      "<ofd:TemplatePage ID=\"70\" BaseLoc=\"Tpls/Tpl_0/Content.xml\" ZOrder=\"Foreground\"/>"
      "<ofd:TemplatePage ID=\"71\" BaseLoc=\"Tpls/Tpl_1/Content.xml\" Name=\"loop\"/>";
  Open(templates,
       {"<ofd:Template TemplateID=\"70\"/><ofd:Template TemplateID=\"71\" ZOrder=\"Body\"/>"
        "<ofd:Template TemplateID=\"5\"/><ofd:Content><ofd:Layer/></ofd:Content>"},
       {{"Doc_0/Tpls/Tpl_0/Content.xml",
         PageXml("<ofd:Content><ofd:Layer><ofd:PathObject ID=\"80\"/></ofd:Layer></ofd:Content>")},
        // Template 71 uses itself and template 70 uses nothing.
        {"Doc_0/Tpls/Tpl_1/Content.xml",
         PageXml("<ofd:Template TemplateID=\"71\"/><ofd:Content><ofd:Layer/></ofd:Content>")}});
  ASSERT_EQ(2, doc_->GetTemplatePageCount());
  COFD_Page* page = Load(0);
  ASSERT_NE(nullptr, page);
  ASSERT_EQ(2, page->GetTemplateCount());
  // The first use has no ZOrder and takes Foreground from the TemplatePage entry, giving 2. The
  // second states Body itself, giving 1.
  EXPECT_EQ(2, page->GetTemplateZOrder(0));
  EXPECT_EQ(1, page->GetTemplateZOrder(1));
  EXPECT_TRUE(page->GetTemplate(0)->IsLoaded());
  EXPECT_TRUE(page->GetTemplate(1)->IsLoaded());
  EXPECT_EQ(1, page->GetTemplate(0)->GetLayer(0)->GetObjectCount());
  // The self-reference is still listed as a template of 71; what stops is the repeated loading,
  // not the record of the reference.
  EXPECT_EQ(1, page->GetTemplate(1)->GetTemplateCount());
  // Pulling in templates must not count as an edit. A change inside a template, made next, does
  // make the page that uses it report itself as modified.
  EXPECT_FALSE(page->IsModified());
  // An edited template is saved with the document.
  page->GetTemplate(0)->GetLayer(0)->RemoveObject(0);
  EXPECT_TRUE(page->IsModified());
  // Marks the self-referring template as well, so the save has to write it out and come to an end.
  page->GetTemplate(1)->SetContentModified();
  SaveAndReopen();
  page = Load(0);
  EXPECT_EQ(0, page->GetTemplate(0)->GetLayer(0)->GetObjectCount());
  EXPECT_EQ("loop", Str(CA_WideToUTF8(page->GetTemplate(1)->GetName())));
}

// Two separate writer checks: the Clips output depends on the version that was set, and a Goto
// destination writes just the attributes that its type uses.
TEST_F(PageContent, WriterVersionAndActions) {
  OpenFixture();
  COFD_Page* page = Load(0);
  for (const char16_t* version : {u"1.1", u"1.0"}) {
    COFD_ContentWriter writer;
    writer.SetVersion(version);
    std::unique_ptr<ICA_XMLNode> element(OFD_CreateElement("PathObject"));
    writer.WritePathObject(Object<COFD_PathObject>(0, 0), element.get());
    ICA_XMLNode* clips = element->GetChild("Clips");
    ASSERT_NE(nullptr, clips);
    // Compares the third character, so "1.1" expects TransFlag to be "false" and "1.0" expects the
    // attribute to be absent.
    EXPECT_EQ(version[2] == u'1' ? "false" : "", Str(clips->GetAttribute("TransFlag")));
  }
  COFD_ActionArray actions;
  auto* go = new COFD_ActionGoto();
  // Destination type 1 is written as Fit, which needs a page number but no coordinates, so Left
  // must be missing.
  go->m_destType = 1;
  go->m_pageNum = 3;
  actions.Add(go);
  std::unique_ptr<ICA_XMLNode> element(OFD_CreateElement("Actions"));
  COFD_ContentWriter().WriteActions(&actions, element.get());
  ICA_XMLNode* dest = element->GetChild("Action")->GetChild("Goto")->GetChild("Dest");
  ASSERT_NE(nullptr, dest);
  EXPECT_EQ("Fit", Str(dest->GetAttribute("Type")));
  EXPECT_EQ(3, dest->GetAttributeInt("PageNum"));
  EXPECT_EQ("", Str(dest->GetAttribute("Left")));
  // Freed by hand, and not before the writer has read the action through the array.
  delete go;
}

}  // namespace

namespace {

using namespace ofdtest;

// Isolates the rule for which line attributes are written next to a DrawParam reference. The first
// object of the first layer must be a path, and its page must already be loaded.
class Writer : public PageFixture {
 protected:
  // The attributes the writer gives a path object that names DrawParam 7
  // (LineWidth 1, Cap Round, Join Miter) after the change applies.
  std::string Attributes(void (*change)(COFD_PathObject*)) {
    COFD_PathObject* path = static_cast<COFD_PathObject*>(page_->GetLayer(0)->GetObjectAt(0));
    // Each change is made on a clone that carries the values resolved at load, so the cases do not
    // affect one another and the page's own object stays as it was.
    std::unique_ptr<COFD_PageObject> copy(path->Clone());
    auto* object = static_cast<COFD_PathObject*>(copy.get());
    change(object);
    std::unique_ptr<ICA_XMLNode> element(OFD_CreateElement("PathObject"));
    COFD_ContentWriter().WriteGraphicAttributes(object, element.get());
    std::string out;
    // Asks for the names in a fixed order and skips empty values, which gives one comparable
    // string. Each part ends in a space, so the expected texts do too.
    for (const char* name : {"LineWidth", "Cap", "Join", "MiterLimit", "DashPattern", "DashOffset"}) {
      const CCA_String value = element->GetAttribute(name);
      if (!value.IsEmpty()) out += std::string(name) + "=" + Str(value) + " ";
    }
    return out;
  }
};

// Values equal to the DrawParam are left out, with a small tolerance: 1.00005 counts as 1. A width
// of 0.353 is written although it is the default for a path, because reading it back would
// otherwise give the DrawParam's 1. MiterLimit appears just for a mitred join. With the reference
// set to 0 the built-in defaults become the yardstick, so width, cap and dashes have to be spelled
// out.
TEST_F(Writer, AttributesAgainstDrawParam) {
  Open("<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>",
       {"<ofd:Content><ofd:Layer><ofd:PathObject ID=\"2\" DrawParam=\"7\"/></ofd:Layer></ofd:Content>"},
       {{"Doc_0/PublicRes.xml",
         ResXml("<ofd:DrawParams><ofd:DrawParam ID=\"7\" LineWidth=\"1\" Cap=\"Round\" DashPattern=\"2 2\"/>"
                "</ofd:DrawParams>")}});
  ASSERT_NE(nullptr, Load(0));
  struct Case {
    void (*change)(COFD_PathObject*);
    const char* expected;
  } cases[] = {
      {[](COFD_PathObject*) {}, ""},
      {[](COFD_PathObject* p) { p->m_LineWidth = 1.00005f; }, ""},
      {[](COFD_PathObject* p) { p->m_LineWidth = 0.353f; }, "LineWidth=0.353 "},
      {[](COFD_PathObject* p) { p->m_Cap = 0; }, ""},
      {[](COFD_PathObject* p) { p->m_Cap = 2; }, "Cap=Square "},
      {[](COFD_PathObject* p) { p->m_Join = 1, p->m_MiterLimit = 9; }, "Join=Round "},
      {[](COFD_PathObject* p) { p->m_MiterLimit = 9; }, "MiterLimit=9 "},
      {[](COFD_PathObject* p) { p->m_DashOffset = 1; }, "DashOffset=1 "},
      {[](COFD_PathObject* p) { p->m_DrawParamID = 99; }, ""},
      {[](COFD_PathObject* p) { p->m_DrawParamID = 0; }, "LineWidth=1 Cap=Round DashPattern=2 2 "},
      {[](COFD_PathObject* p) { p->m_DrawParamID = 0, p->m_Join = 2, p->m_MiterLimit = 1; },
       "LineWidth=1 Cap=Round Join=Bevel DashPattern=2 2 "},
  };
  // The changes are lambdas without captures, which convert to plain function pointers. The index
  // is printed so that a failing case can be found in the table.
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) EXPECT_EQ(cases[i].expected, Attributes(cases[i].change)) << i;
}

// Covers two subjects: a hook that takes the place of reading the page's XML, and the rule that a
// save touches Content.xml only after a change.
TEST_F(Writer, LoadHookAndSavedPaths) {
  Open("", {"<ofd:Content><ofd:Layer/></ofd:Content>"});
  // Static so that the lambda can reach it without a capture. The initialiser runs once per
  // process, so the reset below is needed when the test is repeated.
  static int calls = 0;
  calls = 0;
  std::unique_ptr<COFD_Page> hooked(doc_->LoadPage(0));
  hooked->SetLoadHook([](COFD_Document*, COFD_Page*) { ++calls; });
  EXPECT_EQ(1, hooked->LoadContent());
  EXPECT_EQ(1, hooked->LoadContent());
  // The hook runs on each LoadContent and not just the first time, so a hook has to tolerate
  // repeated calls on the same page.
  EXPECT_EQ(2, calls);
  // The XML has one layer, so a count of 0 shows that it was not parsed. The page still counts as
  // loaded, since filling it is left to the hook.
  EXPECT_EQ(0, hooked->GetLayerCount());
  EXPECT_TRUE(hooked->IsLoaded());
  // An unchanged page leaves Content.xml as it was.
  const std::string before = FileText(*package_, "Doc_0/Pages/Page_0/Content.xml");
  COFD_Page* page = Load(0);
  page->Save();
  EXPECT_EQ(before, FileText(*package_, "Doc_0/Pages/Page_0/Content.xml"));
  // Adding a layer marks the page as changed, which is what makes the second Save write where the
  // first did not.
  page->AddLayer(COFD_Layer::Create(page));
  page->Save();
  EXPECT_NE(before, FileText(*package_, "Doc_0/Pages/Page_0/Content.xml"));
  // The page entry keeps its location relative to the document's folder, while GetPagePath adds
  // Doc_0/ to give the path inside the package. Saving must not turn the stored form into the full
  // one.
  EXPECT_EQ("Pages/Page_0/Content.xml", Str(page->GetPageEntry()->GetAttribute("BaseLoc")));
  EXPECT_EQ("Doc_0/Pages/Page_0/Content.xml", Str(doc_->GetPagePath(page->GetPageEntry())));
}

}  // namespace
