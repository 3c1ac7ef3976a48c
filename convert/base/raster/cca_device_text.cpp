// The device's text operations: glyph outlines from the font (in em
// units) placed by each glyph record and drawn or clipped as outlines.
#include <vector>

#include "base/cca_matrix.h"
#include "base/cca_path.h"
#include "base/raster/ca_glyph_source.h"
#include "base/raster/cca_device.h"

namespace {

// The record's 2x2 matrix followed by the font size and the origin.
CCA_Matrix GlyphMatrix(const CCA_GlyphPos& pos, float fontSize) {
  CCA_Matrix m(pos.m_a, pos.m_b, pos.m_c, pos.m_d, 0, 0);
  m.Concat(fontSize, 0, 0, fontSize, pos.m_OriginX, pos.m_OriginY);
  return m;
}

// The glyph's outline in the font, or in the default font (by the
// character code) when the font has none for it.
const CCA_Path* OutlineWithFallback(ICA_Font* font, const CCA_GlyphPos& pos, int weight, int italic) {
  const int glyph = pos.Glyph();
  const CCA_Path* outline = glyph != 0 ? CA_GlyphOutline(font, glyph, weight, italic) : nullptr;
  if (outline && !outline->IsEmpty()) return outline;
  ICA_Font* fallback = CA_DefaultFont();
  if (!fallback) return nullptr;
  const int substitute = CA_GlyphOfChar(fallback, static_cast<uint32_t>(pos.m_CharCode));
  return CA_GlyphOutline(fallback, substitute, weight, italic);
}

}  // namespace

int CCA_Device::DrawText(int count, const CCA_GlyphPos* glyphs, ICA_Font* font, float fontSize,
                         const CCA_Matrix* matrix, int weight, int italic, const CCA_GraphState* state,
                         uint32_t fillArgb, uint32_t strokeArgb, int evenOdd) {
  if (!glyphs && count > 0) return 0;
  for (int i = 0; i < count; ++i) {
    // -1 marks a character whose glyph another record draws (the second
    // letter of a ligature): drawing it from the default font would add a
    // stray letter, so it is skipped as the clip and path runs skip it.
    if (glyphs[i].m_GlyphIndex == -1) continue;
    const CCA_Path* outline = OutlineWithFallback(font, glyphs[i], weight, italic);
    if (!outline) continue;
    const CCA_Matrix place = GlyphMatrix(glyphs[i], fontSize);
    CCA_Path placed;
    placed.AppendPath(outline, &place);
    DrawPath(&placed, matrix, state, fillArgb, strokeArgb, evenOdd, 0, 1);
  }
  return 1;
}

int CCA_Device::DrawGlyphPaths(const CCA_GlyphPathRun& run) {
  if (!run.glyphs && run.count > 0) return 0;
  for (int i = 0; i < run.count; ++i) {
    const CCA_GlyphPos& pos = run.glyphs[i];
    if (pos.m_GlyphIndex == -1) continue;
    const CCA_Path* outline = CA_GlyphOutline(run.font, pos.Glyph(), run.weight, run.italic);
    if (!outline) continue;
    float x = pos.m_OriginX, y = pos.m_OriginY;
    CCA_Matrix m(pos.m_a, pos.m_b, pos.m_c, pos.m_d, 0, 0);
    if (run.matrix) {
      run.matrix->TransformPoint(x, y);
      m.Concat(*run.matrix);
    }
    m.e = x;
    m.f = y;
    if (!DrawPath(outline, &m, run.graphState, run.fillArgb, run.strokeArgb, run.evenOdd, 0, 0)) return 0;
  }
  return 1;
}

int CCA_Device::ClipText(int count, const CCA_GlyphPos* glyphs, ICA_Font* font, float fontSize,
                         const CCA_Matrix* matrix, int weight, int italic) {
  if (!glyphs && count > 0) return 0;
  // The glyphs together make one clip area: their outlines go into one
  // path, so the clip is their union, not the overlap of every glyph.
  CCA_Path area;
  for (int i = 0; i < count; ++i) {
    if (glyphs[i].m_GlyphIndex == -1) continue;
    const CCA_Path* outline = CA_GlyphOutline(font, glyphs[i].Glyph(), weight, italic);
    if (!outline) continue;
    const CCA_Matrix place = GlyphMatrix(glyphs[i], fontSize);
    area.AppendPath(outline, &place);
  }
  return ClipPath(&area, matrix, 0);
}

int CCA_Device::DrawString(const char16_t* text, int count, ICA_Font* font, float fontSize,
                           const CCA_Matrix* matrix, uint32_t argb) {
  if (!text || !font) return 0;
  if (count == -1) {
    count = 0;
    while (text[count]) ++count;
  }
  if (count <= 0) return 0;
  if ((argb >> 24) == 0) return 1;
  std::vector<CCA_GlyphPos> glyphs(static_cast<size_t>(count));
  float pen = 0;
  for (int i = 0; i < count; ++i) {
    CCA_GlyphPos& pos = glyphs[i];
    pos.m_CharCode = text[i];
    pos.m_GlyphIndex = CA_GlyphOfChar(font, text[i]);
    pos.m_OriginX = pen;
    pos.m_OriginY = 0;
    pen += fontSize * CA_GlyphAdvance(font, pos.m_GlyphIndex) / 1000.0f;
  }
  return DrawText(count, glyphs.data(), font, fontSize, matrix, 0, 0, nullptr, argb, 0, 0);
}
