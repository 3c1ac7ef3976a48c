/*
 * Turns a text element into positioned glyphs. Load reads the attributes and the font, then walks
 * the children in order: CGTransforms collect until the next TextCode, which takes them along with
 * absolute positions summed from its deltas. LayoutTextCode appends that TextCode's glyphs to
 * m_glyphs using m_font and m_Size, so both must be set first. SetTextCodes rebuilds the glyph
 * list from given TextCodes, while changing the font or size alone leaves the old glyphs in place.
 */
#include "ofd/cofd_text_object.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "base/font/cca_font.h"
#include "ofd/cofd_color.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_page.h"
#include "ofd/cofd_resource.h"
#include "ofd/cofd_resource_container.h"
#include "ofd/ofd_codecs.h"

namespace {

constexpr uint32_t kCGTransformBit = 0x80000000u;
// Has bit 31 set as well, so compare with it before testing or masking kCGTransformBit.
constexpr uint32_t kNoGlyph = 0xFFFFFFFFu;

bool IsTrimmed(char16_t c) { return c == u'\r' || c == u'\n' || c == u'\t'; }

// Spaces stay, because each character counts for CodePosition and the deltas. Load trims before it
// decodes escapes, so a tab or line break that came out of an escape would be kept.
CCA_WString TrimCodeText(const CCA_WString& text) {
  const char16_t* p = text.GetCStr();
  int begin = 0;
  int end = text.GetLength();
  while (begin < end && IsTrimmed(p[begin])) ++begin;
  while (end > begin && IsTrimmed(p[end - 1])) --end;
  return CCA_WString(p + begin, end - begin);
}

// The steps a TextCode's layout can take: one between each two characters,
// and one more for each glyph a CGTransform adds beyond its characters.
// Values past these are never drawn, so they are not read.
int UsableDeltas(int length, const COFD_CGTransformArray& transforms) {
  // Summed in 64 bits so that large glyph counts do not overflow before the clamp. Five characters
  // with one transform of 1 character to 3 glyphs give 4 + 2 = 6 steps.
  int64_t usable = length - 1;
  for (int i = 0; i < transforms.GetSize(); ++i)
    usable += std::max(0, transforms[i].glyphCount - transforms[i].codeCount);
  return static_cast<int>(std::min<int64_t>(std::max<int64_t>(usable, 0), INT_MAX));
}

// DeltaX / DeltaY: short lists are padded with their last value up to one
// step per character gap.
CCA_ArrayTemplate<float> Positions(float start, const CCA_ArrayTemplate<float>& deltas, int length) {
  // Start 10, deltas {5} and length 4 pad to {5, 5, 5} and give 10, 15, 20, 25. Without deltas
  // just the start is returned, and the layout falls back to glyph widths. A longer list keeps its
  // extra steps for glyphs added by transforms.
  CCA_ArrayTemplate<float> padded = deltas;
  if (padded.GetSize() >= 1 && padded.GetSize() < length - 1) {
    const float last = padded[padded.GetSize() - 1];
    while (padded.GetSize() < length - 1) padded.Add(last);
  }
  CCA_ArrayTemplate<float> out;
  out.Add(start);
  float sum = start;
  for (int i = 0; i < padded.GetSize(); ++i) {
    sum += padded[i];
    out.Add(sum);
  }
  return out;
}

}  // namespace

COFD_TextObject::COFD_TextObject() {
  m_type = OFD_OBJ_TEXT;
  SetFillColor(COFD_Color::CreateBlack());
  SetStrokeColor(COFD_Color::CreateTransparent());
}

COFD_TextObject* COFD_TextObject::Create(COFD_ResourceContainer* container) {
  return CreateWithID<COFD_TextObject>(container);
}

void COFD_TextObject::Load(COFD_ResourceContainer* container, ICA_XMLNode* element, ICA_XMLNode* drawParam) {
  if (!element) return;
  LoadCommon(container, element, drawParam);
  m_Size = element->GetAttributeFloat("Size", 1);
  m_Stroke = element->GetAttributeBool("Stroke", false);
  m_Fill = element->GetAttributeBool("Fill", true);
  m_HScale = element->GetAttributeFloat("HScale", 1);
  m_ReadDirection = element->GetAttributeInt("ReadDirection", 0);
  m_CharDirection = element->GetAttributeInt("CharDirection", 0);
  const int weight = element->GetAttributeInt("Weight", 0);
  m_Weight = weight ? weight : 400;
  CCA_String italic;
  const bool hasItalic = element->TryGetAttribute("Italic", italic) && !italic.IsEmpty();
  m_Italic = italic == "true";
  // A stroke at size 1 is taken as bold text: the stroke is dropped and the weight becomes 700,
  // even over an explicit Weight.
  if (m_Stroke && std::fabs(m_Size - 1) < 0.001f) {
    m_Stroke = false;
    m_Weight = 700;
  }
  if (container) {
    const CCA_String fontText = element->GetAttribute("Font");
    m_font = container->GetFont(static_cast<int>(static_cast<unsigned>(OFD_TextToInt(fontText))));
    if (!m_font) m_font = container->GetFontByTextId(fontText);
  }
  // Without a font no TextCode is read, so the object has its attributes but gets no glyphs here.
  if (!m_font) return;
  // The font's own style fills in what the element leaves out; a Weight of 0 counts as left out.
  if (!weight && m_font->IsBold()) m_Weight = 700;
  if (!hasItalic) m_Italic = m_font->IsItalic();

  COFD_CGTransformArray pending;
  // Carried from one TextCode to the next: one without X or Y begins at the previous start, not
  // where the previous text ended.
  float lastX = 0, lastY = 0;
  const int count = element->GetChildCount();
  for (int i = 0; i < count; ++i) {
    ICA_XMLNode* child = element->GetChild(i);
    if (!child || child->IsText()) continue;
    const CCA_String name = child->GetName();
    if (name == "CGTransform") {
      COFD_CGTransform transform;
      transform.codePosition = child->GetAttributeInt("CodePosition", -1);
      transform.codeCount = child->GetAttributeInt("CodeCount", 1);
      ICA_XMLNode* glyphs = child->GetChild("Glyphs");
      // A codeCount below 1 would hold LayoutTextCode on the same character forever, since its
      // text index moves by codeCount.
      if (transform.codePosition == -1 || transform.codeCount <= 0 || !glyphs) continue;
      const CCA_ArrayTemplate<float> values = ParseFloatArray(glyphs->GetText(), false);
      if (!values.GetSize()) continue;
      for (int k = 0; k < values.GetSize(); ++k) transform.glyphs.Add(static_cast<uint32_t>(static_cast<int>(values[k])));
      // Counted from the parsed list, so an index below glyphCount stays inside glyphs.
      transform.glyphCount = transform.glyphs.GetSize();
      pending.Add(transform);
    } else if (name == "TextCode") {
      COFD_TextCode code;
      code.text = DecodeTextEscapes(TrimCodeText(child->GetTextW()));
      if (code.text.IsEmpty()) {
        // Dropped so that they do not attach to the next TextCode, whose characters they do not
        // precede directly.
        pending.RemoveAll();
        continue;
      }
      CCA_String text;
      if (child->TryGetAttribute("X", text) || child->TryGetAttribute("x", text)) lastX = OFD_TextToFloat(text);
      if (child->TryGetAttribute("Y", text) || child->TryGetAttribute("y", text)) lastY = OFD_TextToFloat(text);
      const int n = code.text.GetLength();
      const int usable = UsableDeltas(n, pending);
      code.x = Positions(lastX, ParseFloatArray(child->GetAttribute("DeltaX"), true, usable), n);
      code.y = Positions(lastY, ParseFloatArray(child->GetAttribute("DeltaY"), true, usable), n);
      code.transforms = pending;
      pending.RemoveAll();
      LayoutTextCode(code);
      m_textCodes.Add(code);
    }
  }
}

// Two counters run apart: i over characters and j over positions, which are used up per glyph.
// With x {0, 10, 20}, text "abc" and a transform of 2 characters to 1 glyph at 0, "a" gets the
// glyph at 0, "b" has none and also sits at 0, and "c" takes the next position, 10.
void COFD_TextObject::LayoutTextCode(const COFD_TextCode& code) {
  const CCA_WString& text = code.text;
  const int n = text.GetLength();
  const int nx = code.x.GetSize();
  const int ny = code.y.GetSize();
  if (n == 0 || nx == 0 || ny == 0) return;
  CCA_Font* font = m_font ? m_font->LoadFont() : nullptr;
  auto advance = [this, font](uint32_t glyph) {
    // Widths are in thousandths of the size: 500 at size 10 advances 5. Without a font the advance
    // is 0.
    const int width = font && glyph != kNoGlyph ? font->GetGlyphWidth(glyph & ~kCGTransformBit) : 0;
    return static_cast<float>(width) * m_Size / 1000.0f;
  };
  float x = code.x[0];
  float y = code.y[0];
  int i = 0;
  int j = 1;
  // Past the end of the list a glyph advances by its own width. Its width is
  // asked of the font only when a later glyph reads x: the last glyph of a
  // TextCode has no one after it.
  uint32_t pendingAdvance = kNoGlyph;
  bool advancePending = false;
  auto currentX = [&]() {
    if (advancePending) {
      x = x + advance(pendingAdvance);
      advancePending = false;
    }
    return x;
  };
  // Moves to position j.
  auto step = [&](uint32_t glyph) {
    if (j < nx) {
      x = code.x[j];
      advancePending = false;
    } else {
      // Settles the previous glyph's width before storing this one, so advances add up: x {10},
      // size 10 and widths 500 and 600 place three glyphs at 10, 15 and 21.
      currentX();
      pendingAdvance = glyph;
      advancePending = true;
    }
    // Unlike x, y has no fallback and stays at its last listed value.
    if (j < ny) y = code.y[j];
    ++j;
  };
  while (i < n) {
    const COFD_CGTransform* transform = nullptr;
    // The first match wins. A transform positioned inside characters that an earlier one has
    // consumed is never reached.
    for (int k = 0; k < code.transforms.GetSize() && !transform; ++k)
      if (code.transforms[k].codePosition == i) transform = &code.transforms[k];
    if (!transform) {
      const uint32_t unit = static_cast<uint16_t>(text.GetCStr()[i]);
      COFD_TextGlyph glyph;
      glyph.code = unit;
      glyph.glyph = font ? font->CharToGlyph(unit) : 0;
      glyph.x = currentX();
      glyph.y = y;
      m_glyphs.Add(glyph);
      if (i + 1 < n) step(glyph.glyph);
      ++i;
      continue;
    }
    const int cc = transform->codeCount;
    const int gc = transform->glyphCount;
    // One entry per character or glyph, whichever are more: 1 character to 3 glyphs stores the
    // character's code first and then two entries with code 0.
    const int m = std::max(cc, gc);
    float lastGlyphX = currentX();
    for (int l = 0; l < m; ++l) {
      const float ey = y;
      uint32_t unit = 0;
      if (l < cc && i < n) unit = static_cast<uint16_t>(text.GetCStr()[i++]);
      else if (l < cc) ++i;
      COFD_TextGlyph glyph;
      glyph.code = unit;
      glyph.y = ey;
      if (l < gc) {
        const float ex = currentX();
        glyph.glyph = transform->glyphs[l] | kCGTransformBit;
        glyph.x = ex;
        lastGlyphX = ex;
        step(glyph.glyph);
      } else {
        // Characters the substitution leaves without glyph sit at its last
        // glyph.
        glyph.glyph = kNoGlyph;
        glyph.x = lastGlyphX;
      }
      m_glyphs.Add(glyph);
    }
  }
}

void COFD_TextObject::SetTextCodes(const COFD_TextCodeArray& codes) {
  m_textCodes = codes;
  // LayoutTextCode appends, so the old glyphs have to go first.
  m_glyphs.RemoveAll();
  for (int i = 0; i < m_textCodes.GetSize(); ++i) LayoutTextCode(m_textCodes[i]);
  if (m_page) m_page->SetContentModified();
}

// The glyphs are copied as laid out, without a new layout, and both objects point to the same
// font.
void COFD_TextObject::CopyFrom(const COFD_TextObject& other) {
  COFD_PageObject::CopyFrom(other);
  m_font = other.m_font;
  m_Size = other.m_Size;
  m_Stroke = other.m_Stroke;
  m_Fill = other.m_Fill;
  m_HScale = other.m_HScale;
  m_ReadDirection = other.m_ReadDirection;
  m_CharDirection = other.m_CharDirection;
  m_Weight = other.m_Weight;
  m_Italic = other.m_Italic;
  m_glyphs = other.m_glyphs;
  m_textCodes = other.m_textCodes;
}

COFD_PageObject* COFD_TextObject::Clone() const {
  auto* copy = new COFD_TextObject();
  copy->CopyFrom(*this);
  return copy;
}
