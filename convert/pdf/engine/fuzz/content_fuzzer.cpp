// Fuzzed bytes as the content stream of a page whose resources hold a
// font, nested forms, an image, a shading, a pattern and optional content
// (and as an annotation's appearance and dictionary),
// run through the engine's interpreter; every text object's font, and every
// shading and pattern, is asked what the conversion asks of it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../tests/pdf_writer.h"
#include "pdf/engine/pdf_annot.h"
#include "pdf/engine/pdf_font.h"
#include "pdf/engine/pdf_page.h"
#include "pdf/engine/pdf_pattern.h"
#include "pdf/engine/pdf_shading.h"

namespace {

std::string Stream(const std::string& entries, const std::string& data) {
  return "<< " + entries + " /Length " + std::to_string(data.size()) +
         " >>\nstream\n" + data + "\nendstream";
}

std::string Wrap(const std::string& content) {
  const std::string shading =
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] "
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] "
      "/N 1 >> >>";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R] "
      "/D << /OFF [5 0 R] >> >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources "
      "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
      ">> /T3 8 0 R >> /XObject << /X 6 0 R /Im 7 0 R >> /Shading << /Sh " +
          shading + " >> /Pattern << /P << /PatternType 2 /Shading " + shading +
          " >> /T 9 0 R >> /Properties << /oc 5 0 R >> /ExtGState << /G << /ca 0.5 "
          "/CA 0.5 /LW 2 >> >> >> /Contents 4 0 R /Annots [11 0 R 12 0 R 13 0 R] >>",
      Stream("", content),
      "<< /Type /OCG /Name (off) >>",
      // a form that draws the page's content again: nesting and the cycle
      Stream("/Subtype /Form /BBox [0 0 10 10] /Resources << /XObject "
             "<< /X 6 0 R >> >>",
             content),
      Stream("/Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
             "/BitsPerComponent 8",
             "\x7f"),
      // a Type 3 font and a tiling pattern whose content is the same bytes
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] "
      "/FontMatrix [0.001 0 0 0.001 0 0] /FirstChar 32 /LastChar 126 "
      "/Widths [] /Encoding << /Differences [65 /g] >> /CharProcs << /g 10 0 R "
      ">> /Resources << /XObject << /X 6 0 R >> >> >>",
      Stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 8 8] "
             "/XStep 8 /YStep 8 /Resources << /Pattern << /T 9 0 R >> >>",
             content),
      Stream("", content),
      // annotations: an appearance drawing the same bytes, an action chain
      // with a cycle, an embedded file; a field whose parents loop; and a
      // dictionary holding the fuzzed bytes themselves
      "<< /Subtype /Link /Rect [0 0 50 50] /AP << /N 6 0 R >> /A 14 0 R "
      "/FS << /F (f.bin) /EF << /F 10 0 R >> >> /BS << /W 2 /S /D /D [3] >> >>",
      "<< /Subtype /Widget /Rect [0 0 5 5] /Parent 12 0 R /AS /On "
      "/AP << /N << /On 6 0 R >> >> >>",
      "<< /Subtype /Link /Rect [0 0 1 1] " + content + " >>",
      "<< /S /GoTo /D [3 0 R /FitR 0 0 10 10] /Next [15 0 R 14 0 R] >>",
      "<< /S /Rendition /R << /S /MR /C << /CT (video/mp4) /D << /F (m) "
      "/EF << /F 10 0 R >> >> >> >> /Next 14 0 R >>",
  };
  return pdf_test::WritePdf(objects);
}

// Every shading facet, the functions evaluated over their domain.
void Shade(const pdf_engine::Shading& shading) {
  pdf_engine::ShadingGeometry geometry;
  if (!pdf_engine::DescribeShading(shading, &geometry)) return;
  for (int i = 0; i <= 4; ++i) {
    const double t = geometry.function.domain0 +
                     (geometry.function.domain1 - geometry.function.domain0) * i / 4;
    std::vector<double> outputs;
    pdf_engine::EvaluateShading(shading, t, &outputs);
    double r, g, b;
    pdf_engine::ShadingRgb(shading, outputs, &r, &g, &b);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (pdf_engine::InitLibrary(nullptr), true);
  (void)ready;
  std::string pdf =
      Wrap(std::string(reinterpret_cast<const char*>(data), size));
  int error = 0;
  auto doc =
      pdf_engine::LoadMemDocument(pdf.data(), pdf.size(), nullptr, &error);
  if (!doc) return 0;
  pdf_engine::Limits limits;
  limits.max_objects = 20000;
  limits.max_depth = 6;
  // the annotations and actions the page conversion reads
  pdf_engine::PageAnnotations(*doc, 0, limits);
  pdf_engine::OpenActionChain(*doc);
  auto page = pdf_engine::OpenPage(*doc, 0, limits);
  if (!page) return 0;
  // the first cell and the glyphs of the first Type 3 text
  bool cell = false, glyphs = false;
  for (const auto& obj : page->objects) {
    // what the text conversion asks of every font
    if (obj->text && obj->text->font) {
      const pdf_engine::Font& font = *obj->text->font;
      pdf_engine::FontKindOf(font);
      pdf_engine::FontHasDifferences(*doc, font);
      pdf_engine::FontCidCollection(font);
      pdf_engine::FontSubstituteOf(*doc, font);
      pdf_engine::FontProgram(*doc, font);
      pdf_engine::FontGlyphMap map(*doc, font);
      for (const auto& ch : obj->text->chars) {
        map.GlyphIndex(ch.code);
        pdf_engine::FontUnicode(font, ch.code);
      }
      pdf_engine::TextDeviceMatrix(*obj->text);
    }
    if (obj->shading && obj->shading->shading) Shade(*obj->shading->shading);
    if (obj->fill.pattern) {
      pdf_engine::TilingPattern tiling;
      pdf_engine::DescribeTiling(*obj->fill.pattern, &tiling);
      if (auto shading = pdf_engine::PatternShading(*obj->fill.pattern))
        Shade(*shading);
    }
    if (!cell && obj->fill.pattern) {
      pdf_engine::PatternObjects(*doc, *obj->fill.pattern, limits);
      pdf_engine::PlacedPatternObjects(*doc, *obj->fill.pattern,
                                       page->page_matrix, limits);
      cell = true;
    }
    if (!glyphs && obj->text && obj->text->font &&
        obj->text->font->is_type3()) {
      for (const auto& ch : obj->text->chars)
        pdf_engine::GlyphObjects(*doc, *obj->text->font, ch.code, limits);
      glyphs = true;
    }
  }
  return 0;
}
