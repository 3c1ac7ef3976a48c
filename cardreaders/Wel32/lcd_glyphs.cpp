/*
 * Loads a GB2312 bitmap font and turns text into glyphs in the LCD's byte layout. LcdGlyphs walks
 * the text, finds each character's bitmap by zone and position and passes it through ToLcdGlyph.
 * CountCharacters takes the same byte steps, so its result suits LcdGlyphs as a count.
 */
#include "lcd_glyphs.h"

#include <w32/module.h>
#include <w32/path.h>

#include <cstring>
#include <fstream>

namespace wel32 {

namespace {

bool ReadFont(const std::string& path, std::vector<uint8_t>* font) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  font->assign(kFontBytes, 0);
  in.read(reinterpret_cast<char*>(font->data()), static_cast<std::streamsize>(kFontBytes));
  // A short file is accepted; GlyphAt returns null for glyphs past its end.
  font->resize(static_cast<size_t>(in.gcount()));
  return !font->empty();
}

// The glyph at zone/position, or null when the font has none there.
const uint8_t* GlyphAt(const std::vector<uint8_t>& font, int zone, int position) {
  if (zone < 1 || zone > 94 || position < 1 || position > 94) return nullptr;
  // Zone 3, position 33 ('A') gives (2 * 94 + 32) * 32 = 7040.
  size_t offset = (static_cast<size_t>(zone - 1) * 94 + static_cast<size_t>(position - 1)) * kGlyphBytes;
  return offset + kGlyphBytes <= font.size() ? font.data() + offset : nullptr;
}

}  // namespace

bool LoadFont(std::vector<uint8_t>* font) {
  static const char anchor = 0;
  std::string own = w32::ToHostPath(w32::ModuleFolderOf(&anchor) + L"chs16.fon");
  return ReadFont(own, font) || ReadFont("chs16.fon", font);
}

size_t CountCharacters(const char* text) {
  size_t n = 0;
  // A last byte without a partner advances by one, so the terminator is not stepped over.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p; ++n)
    p += (*p >= 0x20 && *p <= 0x7E) || !p[1] ? 1 : 2;
  return n;
}

void ToLcdGlyph(const uint8_t* g, uint8_t* lcd) {
  std::memset(lcd, 0, kGlyphBytes);
  for (int row = 0; row < 16; ++row)
    for (int column = 0; column < 16; ++column) {
      // Row 9, column 10 is bit 5 of g[19] and becomes bit 1 of lcd[26].
      bool on = (g[2 * row + column / 8] >> (7 - column % 8)) & 1;
      if (on) lcd[(row < 8 ? 0 : 16) + column] |= static_cast<uint8_t>(1u << (row % 8));
    }
}

std::vector<uint8_t> LcdGlyphs(const std::vector<uint8_t>& font, const char* text, size_t count) {
  std::vector<uint8_t> out;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  const uint8_t* space = GlyphAt(font, 1, 1);
  static const uint8_t kBlank[kGlyphBytes] = {0};
  for (size_t i = 0; i < count && p && *p; ++i) {
    const uint8_t* glyph;
    if (*p >= 0x20 && *p <= 0x7E) {
      // A space would give position 0, which no zone has, hence its own case.
      glyph = *p == ' ' ? space : GlyphAt(font, 3, *p - 32);
      p += 1;
    } else if (!p[1]) {
      glyph = nullptr;  // a lead byte without its second byte
      p += 1;
    } else {
      // Bytes B0 A1 give zone 16, position 1; bytes below A1 fall outside the zones and show the
      // space.
      glyph = GlyphAt(font, p[0] - 0xA0, p[1] - 0xA0);
      p += 2;
    }
    if (!glyph) glyph = space ? space : kBlank;
    uint8_t lcd[kGlyphBytes];
    ToLcdGlyph(glyph, lcd);
    out.insert(out.end(), lcd, lcd + kGlyphBytes);
  }
  return out;
}

}  // namespace wel32
