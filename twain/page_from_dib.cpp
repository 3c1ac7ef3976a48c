/*
 * Converts between a DIB and a PageImage in both directions. PageFromDib checks the geometry,
 * picks a depth from the bit count and palette, sizes the page through AllocatePage and then
 * rewrites the rows. DibFromPage builds one block from a page, with header, palette and bits in
 * that order. Both handle the DIB's four-byte row alignment, its row order and its blue-first
 * colour, none of which a page has.
 */
#include "page_from_dib.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace velmora {
namespace {

constexpr double kMetresPerInch = 0.0254;

// Integer brightness with weights that add up to 1000, so white gives 255. It serves to compare
// the two colours of a 1-bit palette.
int Luma(const RGBQUAD& c) { return (c.rgbRed * 299 + c.rgbGreen * 587 + c.rgbBlue * 114) / 1000; }

uint32_t DpiOf(LONG pelsPerMetre, uint32_t fallback) {
  if (pelsPerMetre <= 0) return fallback;
  // Rounding recovers the usual value: 11811 pels per metre is 299.9994 dpi and becomes 300.
  return static_cast<uint32_t>(std::lround(pelsPerMetre * kMetresPerInch));
}

LONG PelsPerMetre(uint32_t dpi) { return static_cast<LONG>(std::lround(dpi / kMetresPerInch)); }

}  // namespace

bool PageFromDib(const uint8_t* dib, const DibLayout& layout, uint32_t fallbackDpi, PageImage* page) {
  const BITMAPINFOHEADER& h = layout.header;
  if (h.biCompression != 0) return false;
  // Widened before taking the absolute value, because the lowest 32-bit height has no positive
  // 32-bit counterpart. The test against INT32_MAX then rejects it.
  int64_t rows = std::llabs(static_cast<long long>(h.biHeight));
  if (h.biWidth <= 0 || rows == 0 || rows > INT32_MAX) return false;
  int32_t width = h.biWidth;
  int32_t height = static_cast<int32_t>(rows);
  bool bottomUp = h.biHeight > 0;
  // Rows are rounded up to 32 bits: 10 pixels of 24 bits are 240 bits, which take 256 bits or 32
  // bytes.
  size_t stride = ((static_cast<size_t>(width) * h.biBitCount + 31) & ~size_t{31}) / 8;
  if (stride * static_cast<size_t>(height) > h.biSizeImage) return false;
  const auto* palette = reinterpret_cast<const RGBQUAD*>(dib + sizeof(BITMAPINFOHEADER));
  const uint8_t* bits = dib + layout.bitsOffset;

  // Stays true when there is no palette, so the depth choice below also asks for 8 bits.
  bool grey = true;
  for (uint32_t i = 0; i < layout.paletteEntries; ++i) {
    const RGBQUAD& c = palette[i];
    grey = grey && c.rgbRed == c.rgbGreen && c.rgbGreen == c.rgbBlue;
  }
  int32_t depth = h.biBitCount == 1 ? 1 : (h.biBitCount == 8 && grey) ? 8 : 24;
  if (!AllocatePage(width, height, depth, page)) return false;
  page->xDpi = DpiOf(h.biXPelsPerMeter, fallbackDpi);
  page->yDpi = DpiOf(h.biYPelsPerMeter, fallbackDpi);

  // Black is 0 in the page: a palette whose first colour is the lighter one
  // stores its bits the other way round.
  uint8_t flip = h.biBitCount == 1 && Luma(palette[0]) > Luma(palette[1]) ? 0xFF : 0x00;
  for (int32_t y = 0; y < height; ++y) {
    // A bottom-up DIB stores the last row first, so page row 0 is read from stored row height - 1.
    const uint8_t* src = bits + stride * static_cast<size_t>(bottomUp ? height - 1 - y : y);
    uint8_t* dst = page->Row(y);
    switch (h.biBitCount) {
      case 1:
        for (size_t i = 0; i < page->BytesPerRow(); ++i) dst[i] = src[i] ^ flip;
        break;
      case 8:
        for (int32_t x = 0; x < width; ++x) {
          const RGBQUAD& c = palette[src[x]];
          if (depth == 8) {
            // The palette's grey is stored, not the index, so a reversed or unordered grey palette
            // still gives the right shades.
            dst[x] = c.rgbRed;
          } else {
            dst[x * 3] = c.rgbRed;
            dst[x * 3 + 1] = c.rgbGreen;
            dst[x * 3 + 2] = c.rgbBlue;
          }
        }
        break;
      default: {  // 24 and 32 bits: blue, green, red (and a fourth byte)
        int step = h.biBitCount / 8;
        for (int32_t x = 0; x < width; ++x) {
          dst[x * 3] = src[x * step + 2];
          dst[x * 3 + 1] = src[x * step + 1];
          dst[x * 3 + 2] = src[x * step];
        }
        break;
      }
    }
  }
  return true;
}

std::vector<uint8_t> DibFromPage(const PageImage& page) {
  uint32_t paletteEntries = page.bitsPerPixel == 1 ? 2 : page.bitsPerPixel == 8 ? 256 : 0;
  size_t stride = ((static_cast<size_t>(page.width) * page.bitsPerPixel + 31) & ~size_t{31}) / 8;
  size_t bitsSize = stride * static_cast<size_t>(page.height);
  // Zero filling also settles the padding bytes at the row ends, which the copy below does not
  // touch.
  std::vector<uint8_t> dib(sizeof(BITMAPINFOHEADER) + paletteEntries * sizeof(RGBQUAD) + bitsSize, 0);
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = page.width;
  // A positive height declares the rows bottom-up, which the row loop below must match.
  h.biHeight = page.height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(page.bitsPerPixel);
  h.biSizeImage = static_cast<DWORD>(bitsSize);
  h.biXPelsPerMeter = PelsPerMetre(page.xDpi);
  h.biYPelsPerMeter = PelsPerMetre(page.yDpi);
  h.biClrUsed = paletteEntries;
  std::memcpy(dib.data(), &h, sizeof h);
  auto* palette = reinterpret_cast<RGBQUAD*>(dib.data() + sizeof h);
  for (uint32_t i = 0; i < paletteEntries; ++i) {
    BYTE v = static_cast<BYTE>(paletteEntries == 2 ? i * 255 : i);
    palette[i] = RGBQUAD{v, v, v, 0};
  }
  uint8_t* bits = dib.data() + sizeof h + paletteEntries * sizeof(RGBQUAD);
  size_t rowBytes = page.BytesPerRow();
  for (int32_t y = 0; y < page.height; ++y) {
    uint8_t* dst = bits + stride * static_cast<size_t>(page.height - 1 - y);
    const uint8_t* src = page.Row(y);
    if (page.bitsPerPixel == 24) {
      for (int32_t x = 0; x < page.width; ++x) {
        dst[x * 3] = src[x * 3 + 2];
        dst[x * 3 + 1] = src[x * 3 + 1];
        dst[x * 3 + 2] = src[x * 3];
      }
    } else {
      std::memcpy(dst, src, rowBytes);
    }
  }
  return dib;
}

}  // namespace velmora
