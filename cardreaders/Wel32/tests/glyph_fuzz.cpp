// The glyph lookup on any text and a font of any length: 32 bytes per
// character shown, never more characters than asked, nothing read outside
// the font or the text.
#include "lcd_glyphs.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t count = data[0];
  size_t fontBytes = size_t(data[1]) * 1100;  // from none to the first zones
  std::vector<uint8_t> font(fontBytes, 0xA5);
  std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  std::vector<uint8_t> glyphs = wel32::LcdGlyphs(font, text.c_str(), count);
  if (glyphs.size() % wel32::kGlyphBytes || glyphs.size() / wel32::kGlyphBytes > count) __builtin_trap();
  return 0;
}
