/*
 * Passes each request on to the font, or for the default font to the context's mapper, and answers
 * null or 0 when that object is missing, so callers need not test for a font first.
 */
#include "base/raster/ca_glyph_source.h"

#include "base/cca_context.h"
#include "base/font/ica_font.h"
#include "base/font/ica_font_mapper.h"

const CCA_Path* CA_GlyphOutline(ICA_Font* font, int glyph, int weight, int italic) {
  return font ? font->GetGlyphPath(static_cast<uint32_t>(glyph), weight, italic != 0) : nullptr;
}

int CA_GlyphOfChar(ICA_Font* font, uint32_t unicode) {
  return font ? static_cast<int>(font->CharToGlyph(unicode)) : 0;
}

int CA_GlyphAdvance(ICA_Font* font, int glyph) {
  return font ? font->GetGlyphWidth(static_cast<uint32_t>(glyph)) : 0;
}

ICA_Font* CA_DefaultFont() {
  CCA_Context* context = CCA_Context::Get();
  ICA_FontMapper* mapper = context ? context->GetFontMapper() : nullptr;
  return mapper ? mapper->GetDefaultFont() : nullptr;
}
