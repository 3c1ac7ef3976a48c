// The font engine: faces over font data and what glyph layout and drawing
// need of them. Metrics in 1/1000 em; outlines in em units.
#pragma once

#include <cstdint>

#include "base/cca_point.h"
#include "base/cca_rect.h"
#include "base/cca_string.h"
#include "base/font/ica_font.h"

class CCA_Dib;
class CCA_Path;
class ICA_StreamReader;

// Codes of the selected character map (GetCharmapEncoding).
enum CA_FontCharmap {
  CA_CHARMAP_NONE = 0,
  CA_CHARMAP_UNICODE = 1,
  CA_CHARMAP_ADOBE_STANDARD = 2,
  CA_CHARMAP_ADOBE_EXPERT = 3,
  CA_CHARMAP_ADOBE_LATIN1 = 4,
  CA_CHARMAP_LATIN2 = 5,
  CA_CHARMAP_APPLE_ROMAN = 6,
  CA_CHARMAP_ADOBE_CUSTOM = 7,
  CA_CHARMAP_SYMBOL = 8,
  CA_CHARMAP_GB2312 = 9,
  CA_CHARMAP_BIG5 = 10,
  CA_CHARMAP_SJIS = 11,
  CA_CHARMAP_JOHAB = 12,
  CA_CHARMAP_WANSUNG = 13,
};

class ICA_FontEngine {
 public:
  virtual ~ICA_FontEngine() = default;

  // A face over the caller's bytes, which must outlive it; null on failure.
  virtual CA_FontFace LoadFaceFromMemory(const uint8_t* data, int size, int faceIndex) = 0;
  // A face reading the stream on demand; the stream must outlive it.
  virtual CA_FontFace LoadFaceFromStream(ICA_StreamReader* reader, int faceIndex) = 0;

  virtual CCA_String GetPostScriptName(CA_FontFace face) = 0;
  virtual CCA_String GetFamilyName(CA_FontFace face) = 0;
  virtual bool IsBold(CA_FontFace face) = 0;
  virtual bool IsItalic(CA_FontFace face) = 0;
  virtual CCA_Rect GetBBox(CA_FontFace face) = 0;
  virtual int GetAscent(CA_FontFace face) = 0;
  virtual int GetDescent(CA_FontFace face) = 0;
  virtual int GetCharmapEncoding(CA_FontFace face) = 0;
  virtual uint32_t CharToGlyph(CA_FontFace face, uint32_t unicode) = 0;
  virtual int GetGlyphWidth(CA_FontFace face, uint32_t glyph) = 0;
  virtual int GetGlyphVertAdvance(CA_FontFace face, uint32_t glyph) = 0;
  virtual CCA_Rect GetGlyphBBox(CA_FontFace face, uint32_t glyph) = 0;
  // A new outline (the caller owns it), or null.
  virtual CCA_Path* GetGlyphPath(CA_FontFace face, uint32_t glyph, int weight, bool italic) = 0;
  // A new coverage bitmap of the glyph drawn with the 2x2 matrix (a, b, c,
  // d) in pixels per em: format 1 for mode 0 (monochrome), format 3 for
  // mode 1 (8-bit); origin receives the bitmap's left and top offsets.
  // Null when the glyph cannot be drawn or draws nothing.
  virtual CCA_Dib* RenderGlyph(CA_FontFace face, uint32_t glyph, float a, float b, float c, float d, int mode,
                               int weight, bool italic, CCA_Point* origin) = 0;
  virtual void ReleaseFace(CA_FontFace face) = 0;
};
