// The BMP file of a native transfer: the 14-byte file header in front of
// the DIB that the source delivered, after the DIB's header was checked.
#pragma once

#include <w32/dib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace velmora {

struct DibLayout {
  BITMAPINFOHEADER header;  // biSizeImage completed
  uint32_t paletteEntries;  // P: 2 for 1 bit, 256 for 8 bits, else 0
  size_t bitsOffset;        // from the start of the DIB: 40 + 4 P
};

// Checks the DIB at `dib` (`blockSize` bytes, 0 when unknown): a 40-byte
// header, width above 0, height not 0, 1, 8, 24 or 32 bits. A biSizeImage
// of 0 is computed from the geometry (and by 3/2 when compressed); an
// uncompressed image never claims more bytes than its rows hold, and nothing
// beyond a known block is claimed. False for a DIB that cannot be written.
bool PrepareDib(const uint8_t* dib, size_t blockSize, DibLayout* layout);

// File size of the BMP file: 14 + 40 + 4 P + biSizeImage.
uint32_t BmpFileSize(const DibLayout& layout);

// Writes the file header, the completed information header, the palette and
// the bits. False when a write fails.
bool WriteBmp(FILE* file, const uint8_t* dib, const DibLayout& layout);

}  // namespace velmora
