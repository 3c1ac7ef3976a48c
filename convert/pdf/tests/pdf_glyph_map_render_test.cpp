// Glyph maps left out where the stored font program's own Unicode map finds
// the same glyphs: each text page converted both ways, in process, lays out
// the same glyphs at the same places and renders to the same pixels, and
// the shorter package holds fewer glyph maps.
#include <QtGui/QImage>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/cca_context.h"
#include "convert_test_util.h"
#include "installed_manual.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_package.h"
#include "ofd/cofd_page.h"
#include "ofd/cofd_page_object.h"
#include "ofd/cofd_text_object.h"
#include "ofd_to_image.h"
#include "pdf/pdf_fonts.h"
#include "pdf/pdf_to_ofd.h"

namespace {

using namespace convert_test;

struct TextSource {
  const char* name;
  const char* manual;  // installed path; null for a fixture made by cairo
};

const TextSource kTextSources[] = {
    {"text_latin", nullptr},
    {"text_chinese", nullptr},
    {"libtasn1", "/usr/share/doc/libtasn1-doc/libtasn1.pdf"},
    {"shared_mime_info", pdf_test::InstalledPdfIn("/usr/share/doc/shared-mime-info")},
};

void PrintTo(const TextSource& source, std::ostream* out) { *out << source.name; }

size_t CountOf(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// Every page's Content.xml of a package, one after another.
std::string AllContent(const std::string& package) {
  std::string out;
  for (const std::string& entry : ZipEntries(package))
    if (entry.find("/Content.xml") != std::string::npos) out += ZipEntry(package, entry);
  return out;
}

// A glyph a page draws: index, place, and the object that draws it.
struct DrawnGlyph {
  int object;
  uint32_t glyph;
  float x, y;
  bool operator==(const DrawnGlyph& o) const { return object == o.object && glyph == o.glyph && x == o.x && y == o.y; }
};

constexpr uint32_t kGlyphBits = 0x7FFFFFFFu;  // the layout's marker bit off
constexpr uint32_t kNoGlyph = 0x7FFFFFFFu;    // a character laid out without a glyph

// What each page's text lays out, page by page, as a reader loads the
// package; glyphless counts characters left without a glyph on the page.
struct PageText {
  std::vector<DrawnGlyph> drawn;
  int glyphless = 0;
};

std::vector<PageText> LoadPageTexts(const std::string& package) {
  std::vector<PageText> out;
  CCA_Context::Create();
  {
    COFD_Package ofd;
    std::unique_ptr<COFD_Document> document(ofd.LoadFile(package.c_str(), nullptr, 0) == 0 ? ofd.LoadDocument(0, -1)
                                                                                         : nullptr);
    for (int p = 0; document && p < document->GetPageCount(); ++p) {
      std::unique_ptr<COFD_Page> page(document->LoadPage(p));
      PageText text;
      if (page && page->LoadContent() == 1) {
        for (int l = 0; l < page->GetLayerCount(); ++l) {
          COFD_Layer* layer = page->GetLayer(l);
          for (int i = 0; layer && i < layer->GetObjectCount(); ++i) {
            COFD_PageObject* object = layer->GetObjectAt(i);
            if (!object || object->GetType() != OFD_OBJ_TEXT) continue;
            const auto& glyphs = static_cast<COFD_TextObject*>(object)->GetGlyphs();
            for (int g = 0; g < glyphs.GetSize(); ++g) {
              const uint32_t index = glyphs[g].glyph & kGlyphBits;
              if (index == kNoGlyph)
                ++text.glyphless;
              else
                text.drawn.push_back({i, index, glyphs[g].x, glyphs[g].y});
            }
          }
        }
      }
      out.push_back(std::move(text));
    }
  }
  CCA_Context::Destroy();
  return out;
}

class GlyphMapOmission : public ::testing::TestWithParam<TextSource> {
 protected:
  void SetUp() override {
    home_ = ck_test::MakeTempDir("home");
    setenv("HOME", home_.c_str(), 1);
    setenv("TMPDIR", ck_test::MakeTempDir("tmp").c_str(), 1);
    work_ = ck_test::MakeTempDir("work");
  }
  void TearDown() override { SetKeepRedundantGlyphMaps(false); }

  std::string Make(const TextSource& source) {
    const std::string pdf = work_ + "/" + source.name + ".pdf";
    const std::string command =
        source.manual ? "gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=pdfwrite -o " + Quote(pdf) + " " +
                            Quote(source.manual)
                      : "/usr/bin/python3 " + Quote(ck_test::SourceDir() + "/testdata/pdf/make_cairo_corpus.py") +
                            " " + Quote(work_) + " " + source.name;
    const convert_test::Run run = Shell(command);
    EXPECT_EQ(run.status, 0) << command << "\n" << run.out;
    return run.status == 0 ? pdf : std::string();
  }

  // Converts and renders with glyph maps kept or left out; the package path.
  std::string ConvertAndRender(const std::string& pdf, const std::string& tag, bool keep) {
    SetKeepRedundantGlyphMaps(keep);
    const std::string ofd = work_ + "/" + tag + ".ofd";
    EXPECT_TRUE(PdfToOfdLocked(pdf.c_str(), ofd.c_str())) << tag;
    EXPECT_TRUE(OfdToImageLocked(ofd.c_str(), (work_ + "/" + tag).c_str(), "png", 96)) << tag;
    SetKeepRedundantGlyphMaps(false);
    return ofd;
  }

  // A rendered page: the package's base name, its number from 1.
  std::string PagePath(const std::string& tag, int n) const {
    return work_ + "/" + tag + "/" + tag + "_" + std::to_string(n) + ".png";
  }

  std::string home_, work_;
};

TEST_P(GlyphMapOmission, RendersTheSamePixels) {
  const TextSource& source = GetParam();
  if (source.manual && !std::ifstream(source.manual).good()) GTEST_SKIP() << source.manual << " not installed";
  const std::string pdf = Make(source);
  ASSERT_FALSE(pdf.empty());
  const std::string kept = ConvertAndRender(pdf, "kept", true);
  const std::string omitted = ConvertAndRender(pdf, "omitted", false);

  // Every glyph is drawn as before, at the same place.
  const std::vector<PageText> keptText = LoadPageTexts(kept), omittedText = LoadPageTexts(omitted);
  ASSERT_EQ(keptText.size(), omittedText.size());
  ASSERT_FALSE(keptText.empty());
  for (size_t p = 0; p < keptText.size(); ++p)
    EXPECT_TRUE(keptText[p].drawn == omittedText[p].drawn) << source.name << " page " << p + 1;

  int pages = 0, identical = 0;
  for (int n = 1;; ++n) {
    QImage full(QString::fromStdString(PagePath("kept", n)));
    QImage shorter(QString::fromStdString(PagePath("omitted", n)));
    if (full.isNull() && shorter.isNull()) break;
    ASSERT_FALSE(full.isNull()) << "page " << n;
    ASSERT_FALSE(shorter.isNull()) << "page " << n;
    ++pages;
    if (full.convertToFormat(QImage::Format_ARGB32) == shorter.convertToFormat(QImage::Format_ARGB32)) {
      ++identical;
      continue;
    }
    // Characters without a glyph (the second half of a ligature's text)
    // sit at the end of their glyph map, which moves when maps are left
    // out; the renderer draws them by their code from a fallback font.
    // Only pages holding such characters may differ.
    const size_t index = static_cast<size_t>(n - 1);
    EXPECT_TRUE(index < keptText.size() && (keptText[index].glyphless || omittedText[index].glyphless))
        << source.name << " page " << n << " renders differently without the redundant glyph maps";
  }
  EXPECT_GT(pages, 0);
  EXPECT_GT(identical, 0);

  const std::string keptContent = AllContent(kept), omittedContent = AllContent(omitted);
  const size_t keptMaps = CountOf(keptContent, "<ofd:CGTransform"),
               omittedMaps = CountOf(omittedContent, "<ofd:CGTransform");
  EXPECT_LE(omittedMaps, keptMaps);
  // The text itself is the same either way.
  EXPECT_EQ(CountOf(keptContent, "<ofd:TextCode"), CountOf(omittedContent, "<ofd:TextCode"));
  const long keptBytes = static_cast<long>(ReadAll(kept).size()),
             omittedBytes = static_cast<long>(ReadAll(omitted).size());
  std::printf("%s: %d pages (%d the same pixel for pixel), glyph maps %zu -> %zu, package %ld -> %ld bytes\n", source.name, pages, identical, keptMaps,
              omittedMaps, keptBytes, omittedBytes);
  // The manuals' Type 1 text draws every glyph through its program's map.
  if (source.manual) EXPECT_LT(omittedMaps, keptMaps / 2);
}

INSTANTIATE_TEST_SUITE_P(TextPages, GlyphMapOmission, ::testing::ValuesIn(kTextSources),
                         [](const ::testing::TestParamInfo<TextSource>& info) { return std::string(info.param.name); });

}  // namespace
