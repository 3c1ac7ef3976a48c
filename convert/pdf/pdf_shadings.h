// Helpers the shading, pattern, form and Type 3 conversions share: the ARGB
// a painted object's colour state gives, and painting converted content in
// one colour.
#pragma once

#include <cstdint>

#include "base/cca_rect_f.h"
#include "pdf/engine/pdf_page.h"

class COFD_PageBlock;
class COFD_PageObject;

namespace pdf_content {

// The alpha byte (trunc(alpha x 255), 255 unset) with the RGB of the side's
// colour: RGB 0 when the state has no colour on that side, fully
// transparent black when the engine has no RGB value for it.
uint32_t StateArgb(const pdf_engine::PageObject& object, bool stroke);

// True when the object's fill is a Pattern colour naming a pattern.
bool PaintsWithPattern(const pdf_engine::PageObject& object);

// Every fill and stroke colour of the path and text objects under target
// (composites through their unit's content, blocks through their children)
// set to argb; a side painted without a colour gets one. Images, video and
// SVG are left alone.
void PaintInOneColour(COFD_PageObject* target, uint32_t argb);

// Clips are made in page millimetres; content kept in points (a composite's
// unit, a pattern cell) has its clips (children's too) scaled back to points.
void ClipsToPoints(COFD_PageObject* target);

// The union of the children's boundaries; an empty rectangle for none.
CCA_RectF BlockBounds(const COFD_PageBlock* block);

// Counts nested content (form in form, pattern cell using a pattern, glyph
// drawing glyphs) on the reader's counter; beyond the engine's depth bound
// the content is left out.
class NestingGuard {
 public:
  explicit NestingGuard(int* depth) : m_depth(depth) { ++*m_depth; }
  ~NestingGuard() { --*m_depth; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
  bool Allowed() const { return *m_depth <= pdf_engine::Limits().max_depth; }

 private:
  int* m_depth;
};

}  // namespace pdf_content
