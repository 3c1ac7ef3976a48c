/*
 * Turns a DIB in memory into a BMP file. PrepareDib must succeed first: it checks the header and
 * fills a DibLayout, from which BmpFileSize and WriteBmp take their sizes without checking again.
 * The source block is not changed; the corrected header lives in the layout and is written in
 * place of the block's own.
 */
#include "dib_file.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace velmora {

bool PrepareDib(const uint8_t* dib, size_t blockSize, DibLayout* layout) {
  if (!dib || (blockSize != 0 && blockSize < sizeof(BITMAPINFOHEADER))) return false;
  BITMAPINFOHEADER h;
  std::memcpy(&h, dib, sizeof h);
  if (h.biSize != sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0) return false;
  if (h.biBitCount != 1 && h.biBitCount != 8 && h.biBitCount != 24 && h.biBitCount != 32) return false;
  uint32_t palette = h.biBitCount == 1 ? 2 : h.biBitCount == 8 ? 256 : 0;
  // Rows are padded to whole 32-bit words: width 10 at 24 bits is 240 bits, rounded up to 256, so
  // 32 bytes.
  int64_t stride = ((static_cast<int64_t>(h.biWidth) * h.biBitCount + 31) & ~int64_t{31}) / 8;
  // A negative height marks a top-down image, so its absolute value counts the rows.
  int64_t geometry = stride * std::llabs(static_cast<long long>(h.biHeight));
  int64_t size = h.biSizeImage;
  if (size == 0) {
    size = geometry;
    if (h.biCompression != 0) size = size * 3 / 2;
  } else if (h.biCompression == 0 && size > geometry) {
    size = geometry;
  }
  // The margin of 2048 covers both headers and the largest palette, 14 + 40 + 1024 = 1078 bytes,
  // so the file size still fits 32 bits.
  if (size > std::numeric_limits<int32_t>::max() - 2048) return false;
  size_t bitsOffset = sizeof(BITMAPINFOHEADER) + palette * 4;
  if (blockSize != 0 && bitsOffset + static_cast<size_t>(size) > blockSize) return false;
  h.biSizeImage = static_cast<DWORD>(size);
  layout->header = h;
  layout->paletteEntries = palette;
  layout->bitsOffset = bitsOffset;
  return true;
}

uint32_t BmpFileSize(const DibLayout& layout) {
  return static_cast<uint32_t>(sizeof(BITMAPFILEHEADER) + layout.bitsOffset + layout.header.biSizeImage);
}

bool WriteBmp(FILE* file, const uint8_t* dib, const DibLayout& layout) {
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfSize = BmpFileSize(layout);
  fh.bfOffBits = static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + layout.bitsOffset);
  bool ok = fwrite(&fh, sizeof fh, 1, file) == 1;
  ok = ok && fwrite(&layout.header, sizeof layout.header, 1, file) == 1;
  // Palette and bits lie together behind the header in the block, so one write covers both.
  size_t rest = layout.bitsOffset - sizeof(BITMAPINFOHEADER) + layout.header.biSizeImage;
  ok = ok && (rest == 0 || fwrite(dib + sizeof(BITMAPINFOHEADER), 1, rest, file) == rest);
  return ok;
}

}  // namespace velmora
