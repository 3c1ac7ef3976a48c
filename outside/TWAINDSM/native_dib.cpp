/*
 * Builds a device-independent bitmap in one global block, sized up front, then filled with header,
 * palette and rows in that order; the caller receives the handle unlocked and owns it.
 */
#include "native_dib.h"

#include <w32/dib.h>
#include <w32/memory.h>

#include <cmath>
#include <cstring>

namespace twaindsm {
namespace {

int PaletteEntries(int bits) { return bits == 1 ? 2 : bits == 8 ? 256 : 0; }

}  // namespace

HGLOBAL MakeDib(const Page& page, bool zeroSizeImage) {
  int palette = PaletteEntries(page.bitsPerPixel);
  // Rounds the row's bits up to whole 32-bit words: 10 pixels at 24 bits are 240 bits, so 8 words
  // or 32 bytes. Widening first keeps the product from overflowing int.
  size_t stride = ((static_cast<size_t>(page.width) * page.bitsPerPixel + 31) / 32) * 4;
  size_t bitsSize = stride * page.height;
  size_t total = sizeof(BITMAPINFOHEADER) + palette * sizeof(RGBQUAD) + bitsSize;
  // GHND also zeroes the block, so row padding is 0 without being written.
  HGLOBAL h = GlobalAlloc(GHND, total);
  if (!h) return nullptr;
  uint8_t* base = static_cast<uint8_t*>(GlobalLock(h));
  BITMAPINFOHEADER info{};
  info.biSize = sizeof(BITMAPINFOHEADER);
  info.biWidth = page.width;
  info.biHeight = page.height;
  info.biPlanes = 1;
  info.biBitCount = static_cast<WORD>(page.bitsPerPixel);
  info.biCompression = 0;
  info.biSizeImage = zeroSizeImage ? 0 : static_cast<DWORD>(bitsSize);
  info.biXPelsPerMeter = info.biYPelsPerMeter = static_cast<LONG>(std::lround(page.dpi / 0.0254));
  info.biClrUsed = static_cast<DWORD>(palette);
  std::memcpy(base, &info, sizeof info);
  RGBQUAD* pal = reinterpret_cast<RGBQUAD*>(base + sizeof info);
  for (int i = 0; i < palette; ++i) {
    BYTE v = static_cast<BYTE>(palette == 2 ? i * 255 : i);
    pal[i] = RGBQUAD{v, v, v, 0};
  }
  uint8_t* bits = base + sizeof info + palette * sizeof(RGBQUAD);
  int rowBytes = page.BytesPerRow();
  for (int y = 0; y < page.height; ++y) {
    uint8_t* dst = bits + stride * (page.height - 1 - y);  // bottom-up
    const uint8_t* src = page.Row(y);
    if (page.bitsPerPixel == 24) {
      for (int x = 0; x < page.width; ++x) {
        // A DIB stores blue first: R, G, B of 10, 20, 30 become 30, 20, 10.
        dst[x * 3] = src[x * 3 + 2];
        dst[x * 3 + 1] = src[x * 3 + 1];
        dst[x * 3 + 2] = src[x * 3];
      }
    } else {
      std::memcpy(dst, src, rowBytes);
    }
  }
  GlobalUnlock(h);
  return h;
}

}  // namespace twaindsm
