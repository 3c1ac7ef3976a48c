// What the device's text operations need of a font: glyph lookup,
// advances, cached outlines in em units, and the font mapper's default
// font for glyphs a font lacks. One place, so the device depends on the
// font layer through these four calls only.
#pragma once

#include <cstdint>

class CCA_Path;
class ICA_Font;

// The font's cached outline of the glyph (owned by the font's cache), or
// null.
const CCA_Path* CA_GlyphOutline(ICA_Font* font, int glyph, int weight, int italic);
// The glyph of a Unicode character, 0 when the font has none.
int CA_GlyphOfChar(ICA_Font* font, uint32_t unicode);
// Horizontal advance in 1/1000 em.
int CA_GlyphAdvance(ICA_Font* font, int glyph);
// The default font of the context's font mapper, or null.
ICA_Font* CA_DefaultFont();
