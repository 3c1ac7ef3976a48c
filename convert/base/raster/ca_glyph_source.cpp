#include "base/raster/ca_glyph_source.h"

// The font layer is not part of this build yet: no font yields glyphs.
const CCA_Path* CA_GlyphOutline(ICA_Font*, int, int, int) { return nullptr; }
int CA_GlyphOfChar(ICA_Font*, uint32_t) { return 0; }
int CA_GlyphAdvance(ICA_Font*, int) { return 0; }
ICA_Font* CA_DefaultFont() { return nullptr; }
