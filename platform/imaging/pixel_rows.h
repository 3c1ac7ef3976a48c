// Row conversions shared by the encoders that cannot store a picture's own
// depth (JPEG, GIF) or need its palette order (1-bit normalisation).
#pragma once

#include <w32/imaging.h>

#include <cstdint>

namespace w32::imaging {

// Index of pixel x in a packed row of 1, 4 or 8 bits per pixel.
inline int PackedIndex(const uint8_t* row, int x, int bpp) {
  switch (bpp) {
    case 1:
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
      return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    default:
      return row[x];
  }
}

// Row y (top first) as blue, green, red triples.
void RowToBgr(const Image& image, int y, uint8_t* bgr);
// Row y (top first) as grey levels (blue-green-red weights for colour).
void RowToGrey(const Image& image, int y, uint8_t* grey);
// True when every colour of the picture is a grey (r == g == b).
bool IsGreyPicture(const Image& image);
// Brightness of a colour with the blue-green-red weights of a grey picture.
inline int Luma(int b, int g, int r) { return (b * 1868 + g * 9617 + r * 4899 + 8192) >> 14; }

// Puts the darker colour of a 1-bit picture at index 0, inverting the bits
// when the table has it the other way.
void NormaliseOneBit(Image& image);

}  // namespace w32::imaging
