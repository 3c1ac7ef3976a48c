// The LCD's 16 x 16 glyphs from a GB2312 font file ("chs16.fon": 94 zones
// of 94 glyphs, 32 bytes each, 16 rows of 2 bytes, leftmost pixel in the
// high bit), turned column-wise for the LCD: bytes 0-15 hold rows 0-7 of
// columns 0-15 (row 0 in bit 0), bytes 16-31 rows 8-15.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wel32 {

constexpr size_t kGlyphBytes = 32;
constexpr size_t kFontBytes = 94 * 94 * kGlyphBytes;

// The font file: the library's own folder first, then the current folder;
// false when neither can be read.
bool LoadFont(std::vector<uint8_t>* font);

// The number of characters of a text: a byte 0x20-0x7E is one, any other
// byte starts a two-byte character.
size_t CountCharacters(const char* text);

// The LCD glyphs of the first `count` characters of `text` (fewer when the
// text has fewer). A byte 0x20-0x7E shows the full-width form (zone 3,
// position byte - 32; the space zone 1 position 1); a two-byte character
// its GB2312 glyph; anything naming no glyph of the font shows the space.
std::vector<uint8_t> LcdGlyphs(const std::vector<uint8_t>& font, const char* text, size_t count);

// One font glyph turned into the LCD's layout.
void ToLcdGlyph(const uint8_t* fontGlyph, uint8_t* lcd);

}  // namespace wel32
