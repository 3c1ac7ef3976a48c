// Text objects: glyphs drawn through the device's text drawing, or their
// outlines joined to a clip region when the text is a clip Area.
#include <cmath>
#include <vector>

#include "base/cca_clip_rgn.h"
#include "base/cca_path.h"
#include "base/font/cca_font.h"
#include "base/raster/ca_glyph_source.h"
#include "base/raster/cca_device.h"
#include "base/raster/cca_glyph_pos.h"
#include "base/raster/cca_graph_state.h"
#include "ofd/cofd_clips.h"
#include "ofd/cofd_color.h"
#include "ofd/cofd_page_object.h"
#include "ofd/cofd_resource.h"
#include "ofd/cofd_text_object.h"
#include "render/crf_render_context.h"

namespace {

constexpr uint32_t kNoGlyph = 0xFFFFFFFFu;

// The quarter turn of a CharDirection or ReadDirection angle; other
// angles (negative ones included) turn nothing.
CCA_Matrix QuarterTurn(int angle) {
  if (angle < 0) angle = 0;
  switch (angle % 360) {
    case 90: return CCA_Matrix(0, 1, -1, 0, 0, 0);
    case 180: return CCA_Matrix(-1, 0, 0, -1, 0, 0);
    case 270: return CCA_Matrix(0, -1, 1, 0, 0, 0);
    default: return CCA_Matrix(1, 0, 0, 1, 0, 0);
  }
}

// (HScale, 0, 0, 1) followed by the quarter turn of CharDirection.
CCA_Matrix GlyphMatrix(const COFD_TextObject* text) {
  CCA_Matrix m(text->m_HScale, 0, 0, 1, 0, 0);
  m.Concat(QuarterTurn(text->m_CharDirection));
  return m;
}

bool Near(float a, float b) { return std::fabs(a - b) < 1e-4f; }

// Horizontal origins of upright text land on quarter pixels.
constexpr double kPenSteps = 4;
// Positions are stored with few decimals, so one meant to lie on a grid
// line may arrive a hair before it; within this many pixels it is on it.
constexpr double kHair = 0.01;

// As PDF viewers do, glyphs of upright text (neither rotated nor skewed
// on the device) start on a fixed grid of device positions, so that
// baselines and stems stay sharp and text sits where those viewers put
// it: the baseline moves up to the pixel edge above it, and the pen's
// horizontal position back to the quarter pixel it lies in. Whole pixels
// across would drag every glyph up to a pixel left, on average half a
// pixel, and dense lines would drift visibly off theirs.
void SnapGlyphOrigins(const CCA_Matrix& objectMatrix, const CCA_Matrix& glyphMatrix,
                      std::vector<CCA_GlyphPos>& positions) {
  const CCA_Matrix& m = objectMatrix;
  if (!Near(m.b, 0) || !Near(m.c, 0) || Near(m.a, 0) || Near(m.d, 0)) return;
  if (!Near(glyphMatrix.b, 0) || !Near(glyphMatrix.c, 0)) return;
  for (CCA_GlyphPos& pos : positions) {
    // In double: a float device position of a few thousand pixels keeps
    // too few fraction bits for the quarter steps.
    const double x = static_cast<double>(pos.m_OriginX) * m.a + m.e;
    const double y = static_cast<double>(pos.m_OriginY) * m.d + m.f;
    const double snappedX = std::floor((x + kHair) * kPenSteps) / kPenSteps;
    pos.m_OriginX = static_cast<float>((snappedX - m.e) / m.a);
    pos.m_OriginY = static_cast<float>((std::floor(y + kHair) - m.f) / m.d);
  }
}

bool IsPaint(const COFD_Color* color) { return color && (color->GetPattern() || color->GetShading()); }

}  // namespace

void DrawTextRun(CRF_ProgressiveRender* render, COFD_PageObject* object, const CCA_Matrix& matrix, bool asClip,
                 CCA_ClipRgn* region, const CCA_RectF* limit) {
  auto* text = static_cast<COFD_TextObject*>(object);
  if (!text->m_font) return;
  CCA_Font* font = text->m_font->GetFont() ? text->m_font->GetFont() : text->m_font->LoadFont();
  const CCA_ArrayTemplate<COFD_TextGlyph>& glyphs = text->GetGlyphs();
  if (!font || glyphs.GetSize() == 0) return;
  const CCA_Matrix glyphMatrix = GlyphMatrix(text);
  std::vector<CCA_GlyphPos> positions(static_cast<size_t>(glyphs.GetSize()));
  for (int i = 0; i < glyphs.GetSize(); ++i) {
    CCA_GlyphPos& pos = positions[static_cast<size_t>(i)];
    pos.m_CharCode = static_cast<int32_t>(glyphs[i].code);
    pos.m_GlyphIndex = static_cast<int32_t>(glyphs[i].glyph);
    pos.m_OriginX = glyphs[i].x;
    pos.m_OriginY = glyphs[i].y;
    pos.m_a = glyphMatrix.a;
    pos.m_b = glyphMatrix.b;
    pos.m_c = glyphMatrix.c;
    pos.m_d = glyphMatrix.d;
  }
  CCA_Matrix objectMatrix = text->m_CTM;
  objectMatrix.Concat(1, 0, 0, 1, text->m_Boundary.left, text->m_Boundary.top);
  objectMatrix.Concat(matrix);
  const int weight = text->m_Weight, italic = text->m_Italic ? 1 : 0;

  if (!asClip) SnapGlyphOrigins(objectMatrix, glyphMatrix, positions);
  if (asClip) {
    if (!region) return;
    CCA_Path outline;
    for (const CCA_GlyphPos& pos : positions) {
      if (static_cast<uint32_t>(pos.m_GlyphIndex) == kNoGlyph) continue;
      const CCA_Path* glyph = CA_GlyphOutline(font, pos.Glyph(), weight, italic);
      if (!glyph) continue;
      CCA_Matrix place(pos.m_a, pos.m_b, pos.m_c, pos.m_d, 0, 0);
      place.Concat(text->m_Size, 0, 0, text->m_Size, pos.m_OriginX, pos.m_OriginY);
      outline.AppendPath(glyph, &place);
    }
    if (outline.IsEmpty()) return;
    if (text->m_Fill) region->UnionPath(&outline, &objectMatrix, limit, false);
    if (text->m_Stroke) {
      const CCA_GraphState state = ObjectGraphState(text, matrix.TransformDistance(text->m_LineWidth));
      region->UnionPathStroke(&outline, &objectMatrix, &state, limit);
    }
    return;
  }
  uint32_t fillArgb = 0, strokeArgb = 0;
  if (text->m_Fill) {
    const COFD_Color* fill = text->GetFillColor();
    fillArgb = ApplyObjectAlpha(fill ? fill->GetARGB() : 0xFF000000u, text->m_Alpha);
  }
  if (text->m_Stroke && text->GetStrokeColor())
    strokeArgb = ApplyObjectAlpha(text->GetStrokeColor()->GetARGB(), text->m_Alpha);
  const CCA_GraphState state = ObjectGraphState(text, text->m_LineWidth);
  render->GetDevice()->DrawText(static_cast<int>(positions.size()), positions.data(), font, text->m_Size,
                                &objectMatrix, weight, italic, &state, fillArgb, strokeArgb, 0);
}

// Text whose fill or stroke is a pattern or shading, drawn as paths.
void DrawTextAsPaths(CRF_ProgressiveRender* render, COFD_PageObject* object, const CCA_Matrix& matrix) {
  auto* text = static_cast<COFD_TextObject*>(object);
  if (text->m_Stroke) {
    // Each glyph's outline becomes a path object with the text's
    // attributes, filled and stroked as the text is.
    if (!text->m_font) return;
    CCA_Font* font = text->m_font->GetFont() ? text->m_font->GetFont() : text->m_font->LoadFont();
    if (!font) return;
    // Outlines turn by CharDirection, then by ReadDirection.
    CCA_Matrix glyphMatrix = GlyphMatrix(text);
    glyphMatrix.Concat(QuarterTurn(text->m_ReadDirection));
    const CCA_ArrayTemplate<COFD_TextGlyph>& glyphs = text->GetGlyphs();
    for (int i = 0; i < glyphs.GetSize(); ++i) {
      if (glyphs[i].glyph == kNoGlyph) continue;
      const CCA_Path* outline = CA_GlyphOutline(font, static_cast<int>(glyphs[i].glyph & 0x7FFFFFFFu), text->m_Weight,
                                                text->m_Italic ? 1 : 0);
      if (!outline || outline->IsEmpty()) continue;
      COFD_PathObject glyph;
      glyph.CopyFrom(*text);
      glyph.SetClips(nullptr);
      glyph.SetBlendMode(text->GetBlendMode());
      CCA_Matrix place = glyphMatrix;
      place.Concat(text->m_Size, 0, 0, text->m_Size, glyphs[i].x, glyphs[i].y);
      glyph.m_path.AppendPath(outline, &place);
      glyph.m_Fill = text->m_Fill;
      glyph.m_Stroke = true;
      DrawPathObject(render, &glyph, matrix);
    }
    return;
  }
  if (!text->m_Fill || !IsPaint(text->GetFillColor())) return;
  // A pattern or shading fill seen through the glyphs: a rectangle over
  // the text's Boundary painted with the fill, clipped by a copy of the
  // text.
  COFD_PathObject window;
  window.m_Boundary = text->m_Boundary;
  window.m_path.AppendRect(CCA_RectF(0, 0, text->m_Boundary.Width(), text->m_Boundary.Height()));
  window.SetFillColor(text->GetFillColor()->Clone());
  window.SetStrokeColor(nullptr);
  window.m_Fill = true;
  window.m_Stroke = false;
  window.m_Rule = 1;
  window.m_Alpha = text->m_Alpha;
  auto* copy = static_cast<COFD_TextObject*>(text->Clone());
  if (!copy) return;
  // The area already stands at the Boundary's corner.
  copy->m_Boundary.Offset(-text->m_Boundary.left, -text->m_Boundary.top);
  auto* area = new COFD_ClipArea();
  area->SetText(copy);
  auto* clip = new COFD_Clip();
  clip->AddArea(area);
  auto* clips = new COFD_Clips();
  clips->AddClip(clip);
  window.SetClips(clips);
  render->DrawObject(&window, matrix);
}

void DrawTextObject(CRF_ProgressiveRender* render, COFD_PageObject* object, const CCA_Matrix& matrix) {
  auto* text = static_cast<COFD_TextObject*>(object);
  if (!text->m_Fill && !text->m_Stroke) return;
  if (IsPaint(text->GetFillColor()) || IsPaint(text->GetStrokeColor())) {
    DrawTextAsPaths(render, object, matrix);
    return;
  }
  DrawTextRun(render, object, matrix, false, nullptr, nullptr);
}
