// Loads arbitrary bytes as font data from memory (plain, inside an
// Embedded OpenType wrapper, the second face of a collection) and walks
// every glyph: outline plain and synthesised, metrics, and a small bitmap.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "base/ca_stream.h"
#include "base/cca_context.h"
#include "base/cca_dib.h"
#include "base/cca_path.h"
#include "base/font/cca_font.h"
#include "base/font/cca_table_font_catalog.h"
#include "base/font/ica_font_engine.h"

namespace {

// Glyphs past this many are not walked (a face may claim 65535).
constexpr long kMaxGlyphs = 512;

void WalkPath(const CCA_Path* path) {
  if (!path) return;
  float sum = 0;
  for (int i = 0; i < path->GetPointCount(); ++i) sum += path->GetPoint(i).x + path->GetPoint(i).y;
  if (path->GetPointCount() > 0 && !path->GetPoint(path->GetPointCount() - 1).IsClosing()) abort();
  (void)sum;
}

void Exercise(CCA_Font* font) {
  CA_FontFace face = font->GetFace();
  if (!face) return;
  ICA_FontEngine* engine = CCA_Context::Get()->GetFontEngine();
  font->GetPostScriptName();
  font->GetFamilyName();
  font->GetBBox();
  font->GetAscent();
  font->GetDescent();
  engine->GetCharmapEncoding(face);
  for (uint32_t code : {0x41u, 0x4E2Du, 0x20u, 0xF000u, 0x1F600u}) font->CharToGlyph(code);
  // One past the last glyph too, which must fail cleanly.
  const long glyphs = face->num_glyphs < kMaxGlyphs ? face->num_glyphs : kMaxGlyphs;
  for (uint32_t glyph = 0; glyph <= static_cast<uint32_t>(glyphs); ++glyph) {
    WalkPath(font->GetGlyphPath(glyph, 0, false));
    WalkPath(font->GetGlyphPath(glyph, 700, true));
    font->GetGlyphWidth(glyph);
    font->GetGlyphVertAdvance(glyph);
    font->GetGlyphBBox(glyph);
    CCA_Point origin;
    std::unique_ptr<CCA_Dib> dib(engine->RenderGlyph(face, glyph, 24, 0, 4, 24, glyph & 1, 0, false, &origin));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  // A fixed, empty catalogue: the installed fonts play no part here.
  CCA_Context::Create(new CCA_TableFontCatalog());
  {
    CCA_Font font;
    if (font.LoadFromMemory(data, static_cast<int>(size))) Exercise(&font);
    std::unique_ptr<ICA_StreamReader> reader(CA_CreateMemoryStreamReader(data, static_cast<int>(size), false));
    CCA_Font second;
    if (second.LoadFromStream(reader.get(), 1)) Exercise(&second);
  }
  CCA_Context::Destroy();
  return 0;
}
