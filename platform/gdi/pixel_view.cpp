// Pixel access of every depth the drawing code meets.
#include "gdi/pixel_view.h"

namespace w32 {
namespace gdi {

// Compares squared RGB distances; on a tie the lowest index wins, because only a strictly smaller
// distance replaces the best.
int PixelView::NearestIndex(COLORREF c) const {
  if (!palette || paletteSize <= 0) {
    // No colour table: a mono surface, black or white by brightness.
    int lum = (c & 0xFF) * 30 + ((c >> 8) & 0xFF) * 59 + ((c >> 16) & 0xFF) * 11;
    // The weights add up to 100, so the threshold is brightness 128 scaled by 100. Pure green
    // gives 255 * 59 = 15045 and maps to 1; pure red gives 7650 and maps to 0.
    return lum >= 128 * 100 ? 1 : 0;
  }
  int best = 0;
  // Negative means no entry has been measured yet, so the first one is always taken.
  long bestDist = -1;
  int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  for (int i = 0; i < paletteSize; ++i) {
    long dr = r - palette[i].r, dg = g - palette[i].g, db = b - palette[i].b;
    long d = dr * dr + dg * dg + db * db;
    if (bestDist < 0 || d < bestDist) {
      bestDist = d;
      best = i;
      if (d == 0) break;
    }
  }
  return best;
}

// Coordinates are not checked here; callers must clip x and y to the view first.
uint32_t PixelView::ReadBgra(int x, int y) const {
  const uint8_t* row = Row(y);
  switch (bpp) {
    case 32: {
      const uint8_t* p = row + x * 4;
      uint32_t a = alpha ? p[3] : 0xFF;
      return (a << 24) | (p[2] << 16) | (p[1] << 8) | p[0];
    }
    case 24: {
      const uint8_t* p = row + x * 3;
      return 0xFF000000u | (p[2] << 16) | (p[1] << 8) | p[0];
    }
    case 16: {
      uint16_t v = static_cast<uint16_t>(row[x * 2] | (row[x * 2 + 1] << 8));
      uint32_t r = (v >> 10) & 0x1F, g = (v >> 5) & 0x1F, b = v & 0x1F;
      // Repeating the top bits in the low ones spreads 0..31 over the full 0..255: 31 becomes 255
      // and 16 becomes 132.
      r = (r << 3) | (r >> 2);
      g = (g << 3) | (g >> 2);
      b = (b << 3) | (b >> 2);
      return 0xFF000000u | (r << 16) | (g << 8) | b;
    }
    default: break;
  }
  int index;
  // Packed depths keep the leftmost pixel in the highest bits. At 1 bit, x = 10 is bit 5 of byte
  // 1.
  if (bpp == 8)
    index = row[x];
  else if (bpp == 4)
    index = (x & 1) ? row[x / 2] & 0x0F : row[x / 2] >> 4;
  else
    index = (row[x / 8] >> (7 - (x & 7))) & 1;
  if (palette && index < paletteSize)
    return 0xFF000000u | (palette[index].r << 16) | (palette[index].g << 8) | palette[index].b;
  // Without a usable palette entry, 1 is white and 0 black, matching the brightness rule in
  // NearestIndex; deeper indexed pixels read as black.
  if (bpp == 1) return index ? 0xFFFFFFFFu : 0xFF000000u;
  return 0xFF000000u;
}

COLORREF PixelView::Read(int x, int y) const { return ColorOfBgra(ReadBgra(x, y)); }

void PixelView::WriteBgra(int x, int y, uint32_t v) const {
  uint8_t* row = Row(y);
  switch (bpp) {
    case 32: {
      uint8_t* p = row + x * 4;
      p[0] = static_cast<uint8_t>(v);
      p[1] = static_cast<uint8_t>(v >> 8);
      p[2] = static_cast<uint8_t>(v >> 16);
      p[3] = alpha ? static_cast<uint8_t>(v >> 24) : 0;
      return;
    }
    case 24: {
      uint8_t* p = row + x * 3;
      p[0] = static_cast<uint8_t>(v);
      p[1] = static_cast<uint8_t>(v >> 8);
      p[2] = static_cast<uint8_t>(v >> 16);
      return;
    }
    case 16: {
      // Drops the low three bits of each channel, so a value widened by ReadBgra returns
      // unchanged: 132 goes back to 16.
      uint16_t w = static_cast<uint16_t>((((v >> 19) & 0x1F) << 10) | (((v >> 11) & 0x1F) << 5) |
                                         ((v >> 3) & 0x1F));
      row[x * 2] = static_cast<uint8_t>(w);
      row[x * 2 + 1] = static_cast<uint8_t>(w >> 8);
      return;
    }
    default: break;
  }
  int index = NearestIndex(ColorOfBgra(v));
  if (bpp == 8) {
    row[x] = static_cast<uint8_t>(index);
  } else if (bpp == 4) {
    // Neighbouring pixels share the byte, so only this pixel's half is replaced.
    uint8_t& b = row[x / 2];
    b = (x & 1) ? static_cast<uint8_t>((b & 0xF0) | (index & 0x0F))
                : static_cast<uint8_t>((b & 0x0F) | ((index & 0x0F) << 4));
  } else {
    uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
    if (index & 1)
      row[x / 8] |= mask;
    else
      row[x / 8] &= static_cast<uint8_t>(~mask);
  }
}

// BgraOf sets alpha to 255, so on a view with alpha the pixel becomes opaque.
void PixelView::Write(int x, int y, COLORREF c) const { WriteBgra(x, y, BgraOf(c)); }

}  // namespace gdi
}  // namespace w32
