// Text page objects: font and text attributes, the TextCodes read from the
// element (positions, not deltas) and the glyph list laid out from them.
#pragma once

#include <cstdint>

#include "base/cca_array_template.h"
#include "base/cca_wstring.h"
#include "ofd/cofd_page_object.h"

class COFD_Font;

struct COFD_TextGlyph {
  uint32_t code = 0;   // UTF-16 unit, or 0
  uint32_t glyph = 0;  // bit 31: from a CGTransform; 0xFFFFFFFF: no glyph
  float x = 0;
  float y = 0;
};

struct COFD_CGTransform {
  int codePosition = 0;
  int codeCount = 1;
  int glyphCount = 0;
  CCA_ArrayTemplate<uint32_t> glyphs;
};
using COFD_CGTransformArray = CCA_ArrayTemplate<COFD_CGTransform>;

struct COFD_TextCode {
  CCA_WString text;
  CCA_ArrayTemplate<float> x;
  CCA_ArrayTemplate<float> y;
  COFD_CGTransformArray transforms;
};
using COFD_TextCodeArray = CCA_ArrayTemplate<COFD_TextCode>;

class COFD_TextObject : public COFD_PageObject {
 public:
  COFD_TextObject();
  static COFD_TextObject* Create(COFD_ResourceContainer* container);
  void Load(COFD_ResourceContainer* container, ICA_XMLNode* element, ICA_XMLNode* drawParam);
  COFD_PageObject* Clone() const override;
  void CopyFrom(const COFD_TextObject& other);

  // Appends the TextCode's glyphs to the glyph list.
  void LayoutTextCode(const COFD_TextCode& code);
  // Replaces the TextCodes by a copy and lays them out again.
  void SetTextCodes(const COFD_TextCodeArray& codes);
  const COFD_TextCodeArray& GetTextCodes() const { return m_textCodes; }
  const CCA_ArrayTemplate<COFD_TextGlyph>& GetGlyphs() const { return m_glyphs; }

  COFD_Font* m_font = nullptr;
  float m_Size = 14;
  bool m_Stroke = false;
  bool m_Fill = true;
  float m_HScale = 1.0f;
  int m_ReadDirection = 0;
  int m_CharDirection = 0;
  int m_Weight = 400;
  bool m_Italic = false;

 private:
  CCA_ArrayTemplate<COFD_TextGlyph> m_glyphs;
  COFD_TextCodeArray m_textCodes;
};
