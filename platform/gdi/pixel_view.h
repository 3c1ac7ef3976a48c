// A view of pixel rows in memory: the one way the drawing code reads and
// writes pictures, window surfaces and the DIBs callers hand in.
//
// `top` is the top row and `pitch` the signed step to the next row down, so
// bottom-up and top-down storage read alike. Colours cross the view as
// COLORREF values (0x00BBGGRR); indexed depths map to the nearest entry of
// their colour table when written.
#pragma once

#include <w32/types.h>

#include <cstdint>

using COLORREF = DWORD;

namespace w32 {
namespace gdi {

struct PaletteEntry {
  uint8_t b, g, r, x;  // the layout of RGBQUAD
};

struct PixelView {
  uint8_t* top = nullptr;
  ptrdiff_t pitch = 0;
  int width = 0;
  int height = 0;
  int bpp = 0;  // 1, 4, 8, 16 (5-5-5), 24 or 32
  const PaletteEntry* palette = nullptr;
  int paletteSize = 0;
  bool alpha = false;  // the fourth byte of a 32-bit pixel is alpha

  bool valid() const { return top && width > 0 && height > 0; }
  uint8_t* Row(int y) const { return top + pitch * y; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }

  COLORREF Read(int x, int y) const;
  void Write(int x, int y, COLORREF c) const;
  // The 32-bit BGRA value of a pixel (alpha 255 unless the view has alpha).
  uint32_t ReadBgra(int x, int y) const;
  void WriteBgra(int x, int y, uint32_t bgra) const;
  // Index of the palette entry nearest to `c`.
  int NearestIndex(COLORREF c) const;
};

inline uint32_t BgraOf(COLORREF c) {
  return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF ColorOfBgra(uint32_t p) {
  return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
}

}  // namespace gdi
}  // namespace w32
