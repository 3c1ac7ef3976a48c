// A font as text layout and drawing see it: glyph indexes, advances, boxes
// and outlines of one face. Metrics are in 1/1000 em, outlines in em units
// (y grows downwards). Every operation gives 0, empty or zeros while no
// face is loaded.
#pragma once

#include <cstdint>

#include "base/cca_rect.h"
#include "base/cca_string.h"

class CCA_Path;
class ICA_StreamReader;

// The font engine's face handle (FreeType's face); null for none.
using CA_FontFace = struct FT_FaceRec_*;

class ICA_Font {
 public:
  virtual ~ICA_Font() = default;

  virtual CA_FontFace GetFace() = 0;
  // An installed font found by the context's font mapper (family name,
  // mapper character-set code, GDI weight, italic flag).
  virtual bool LoadSystemFont(const char16_t* family, int charset, int weight, bool italic) = 0;
  // Font data: the reader's whole content, or a copy of the bytes.
  virtual bool LoadFromStream(ICA_StreamReader* reader) = 0;
  virtual bool LoadFromMemory(const uint8_t* data, int size) = 0;

  virtual CCA_String GetPostScriptName() = 0;
  virtual CCA_String GetFamilyName() = 0;
  virtual bool IsBold() = 0;
  virtual bool IsItalic() = 0;
  // {xMin, yMin, xMax, yMax} as {left, top, right, bottom}.
  virtual CCA_Rect GetBBox() = 0;
  virtual int GetAscent() = 0;
  virtual int GetDescent() = 0;
  virtual int GetGlyphWidth(uint32_t glyph) = 0;
  virtual int GetGlyphVertAdvance(uint32_t glyph) = 0;
  virtual CCA_Rect GetGlyphBBox(uint32_t glyph) = 0;
  virtual uint32_t CharToGlyph(uint32_t unicode) = 0;
  virtual uint16_t CharCodeToUnicode(uint32_t code) = 0;
  virtual uint16_t UnicodeToCharCode(uint32_t code) = 0;
  // The outline of a glyph with synthetic emboldening (GDI weight, 0 for
  // none) and slant. The path belongs to the font's shared cache and must
  // not be changed or freed; null when the glyph has no outline.
  virtual CCA_Path* GetGlyphPath(uint32_t glyph, int weight, bool italic) = 0;
};
