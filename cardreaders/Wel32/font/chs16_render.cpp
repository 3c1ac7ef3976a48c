// Renders the GB2312 16 x 16 dot-matrix font "chs16.fon" from an outline
// font through FreeType: 94 zones of 94 glyphs in zone-position order, 32
// bytes each (16 rows of 2 bytes, leftmost pixel in the high bit). Codes
// that GB2312 leaves empty stay blank.
//
//   chs16_render <font file> <output>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSize = 16;

// The Unicode code point of a GB2312 zone/position, 0 when it has none.
uint32_t CodePointOf(iconv_t cd, int zone, int position) {
  char in[2] = {static_cast<char>(0xA0 + zone), static_cast<char>(0xA0 + position)};
  uint32_t out = 0;
  char* inp = in;
  char* outp = reinterpret_cast<char*>(&out);
  size_t inLeft = 2, outLeft = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return 0;
  return out;
}

void Render(FT_Face face, uint32_t code, uint8_t* glyph) {
  if (!code || FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME)) return;
  const FT_Bitmap& bm = face->glyph->bitmap;
  int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
  int descender = static_cast<int>(-(face->size->metrics.descender >> 6));
  // Centre the line box of the font in the 16 rows.
  int baseline = ascender + (kSize - ascender - descender) / 2;
  int top = baseline - face->glyph->bitmap_top;
  int left = face->glyph->bitmap_left;
  for (unsigned y = 0; y < bm.rows; ++y)
    for (unsigned x = 0; x < bm.width; ++x) {
      bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (bm.buffer[y * bm.pitch + x / 8] >> (7 - x % 8)) & 1
                                                    : bm.buffer[y * bm.pitch + x] >= 128;
      int row = top + static_cast<int>(y), column = left + static_cast<int>(x);
      if (!on || row < 0 || row >= kSize || column < 0 || column >= kSize) continue;
      glyph[2 * row + column / 8] |= static_cast<uint8_t>(0x80 >> (column % 8));
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: chs16_render <font file> <output>\n");
    return 2;
  }
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) || FT_New_Face(library, argv[1], 0, &face) || FT_Set_Pixel_Sizes(face, kSize, kSize)) {
    std::fprintf(stderr, "chs16_render: cannot load %s\n", argv[1]);
    return 1;
  }
  iconv_t cd = iconv_open("UTF-32LE", "GB2312");
  if (cd == reinterpret_cast<iconv_t>(-1)) return 1;
  std::vector<uint8_t> font(94 * 94 * 32, 0);
  for (int zone = 1; zone <= 94; ++zone)
    for (int position = 1; position <= 94; ++position) {
      uint8_t* glyph = &font[((zone - 1) * 94 + (position - 1)) * 32];
      Render(face, CodePointOf(cd, zone, position), glyph);
    }
  iconv_close(cd);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  FILE* out = std::fopen(argv[2], "wb");
  if (!out || std::fwrite(font.data(), 1, font.size(), out) != font.size() || std::fclose(out) != 0) return 1;
  return 0;
}
