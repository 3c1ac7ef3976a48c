// Finds installed fonts for requested family names and provides the font
// that text falls back to when a glyph is missing.
#pragma once

#include "base/font/ica_font.h"

class ICA_FontMapper {
 public:
  virtual ~ICA_FontMapper() = default;
  // A face for the family (character-set code 1..8 as in font resources,
  // GDI weight, italic flag), shared through the font manager; null when
  // no font can be read.
  virtual CA_FontFace MapFont(const char16_t* family, int charset, int weight, bool italic) = 0;
  // The default font, made on the first call and kept; null when its data
  // cannot be read. Not to be called first on two threads at once.
  virtual ICA_Font* GetDefaultFont() = 0;
};
