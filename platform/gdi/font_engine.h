// Fonts for the drawing layer: Windows face names mapped to the fonts this
// system ships (DESIGN: "Arial", "MS Shell Dlg" and the other Latin
// families to Liberation, the CJK families to WenQuanYi Zen Hei), found
// through fontconfig and rasterised with FreeType. A glyph missing from a
// Latin font comes from WenQuanYi Zen Hei, as Windows links fonts.
#pragma once

#include <w32/types.h>

#include <memory>
#include <string>
#include <vector>

namespace w32 {
namespace gdi {

// What a font is asked for (the fields of LOGFONTW that shape glyphs).
struct FontRequest {
  LONG height = 0;   // < 0: character height; > 0: cell height; 0: default
  LONG width = 0;    // average character width, 0 for the natural one
  LONG weight = 400;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  bool monochrome = false;  // NONANTIALIASED_QUALITY
  std::wstring face;
};

struct FontMetrics {
  int height = 0;  // ascent + descent
  int ascent = 0;
  int descent = 0;
  int internalLeading = 0;
  int externalLeading = 0;
  int aveCharWidth = 0;
  int maxCharWidth = 0;
  int weight = 400;
  int overhang = 0;
  int underlinePosition = 0;  // below the baseline
  int underlineThickness = 1;
  int strikeoutPosition = 0;  // above the baseline
  std::wstring faceName;       // the family actually used
};

struct Glyph {
  int left = 0;     // from the pen position to the bitmap's left edge
  int top = 0;      // from the baseline up to the bitmap's top row
  int width = 0;
  int rows = 0;
  int advance = 0;  // whole pixels
  std::vector<uint8_t> coverage;  // width x rows, 0..255
};

class FontInstance {
 public:
  // A font for the request, shared by all who ask for the same; null when
  // no font file can be opened at all.
  static std::shared_ptr<FontInstance> Get(const FontRequest& request);

  virtual ~FontInstance() = default;
  virtual const FontMetrics& metrics() const = 0;
  virtual int Advance(wchar_t ch) = 0;
  // The glyph of `ch`; the reference stays valid while the instance lives.
  virtual const Glyph& GlyphOf(wchar_t ch) = 0;
};

// The family a Windows face name maps to ("Liberation Sans" ...).
std::wstring MappedFamily(const std::wstring& face);

}  // namespace gdi
}  // namespace w32
