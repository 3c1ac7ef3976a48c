/*
 * Turns single picture rows into blue-green-red triples or grey bytes, and puts a 1-bit palette in
 * dark-then-light order. Both row converters read pixels through GetPixelAddress and look indexed
 * ones up in the colour table; the caller provides an output buffer for the full width.
 * NormaliseOneBit is the one function here that changes the picture.
 */
#include "pixel_rows.h"

#include <utility>

namespace w32::imaging {

void RowToBgr(const Image& image, int y, uint8_t* bgr) {
  const uint8_t* row = static_cast<const uint8_t*>(image.GetPixelAddress(0, y));
  int width = image.GetWidth();
  int bpp = image.GetBPP();
  if (bpp == 24) {
    for (int i = 0; i < width * 3; ++i) bgr[i] = row[i];
    return;
  }
  if (bpp == 32) {
    for (int x = 0; x < width; ++x) {
      bgr[3 * x] = row[4 * x];
      bgr[3 * x + 1] = row[4 * x + 1];
      bgr[3 * x + 2] = row[4 * x + 2];
    }
    return;
  }
  const std::vector<RGBQUAD>& palette = image.ColorTable();
  for (int x = 0; x < width; ++x) {
    const RGBQUAD& c = palette[static_cast<size_t>(PackedIndex(row, x, bpp))];
    bgr[3 * x] = c.rgbBlue;
    bgr[3 * x + 1] = c.rgbGreen;
    bgr[3 * x + 2] = c.rgbRed;
  }
}

void RowToGrey(const Image& image, int y, uint8_t* grey) {
  const uint8_t* row = static_cast<const uint8_t*>(image.GetPixelAddress(0, y));
  int width = image.GetWidth();
  int bpp = image.GetBPP();
  if (bpp >= 24) {
    int step = bpp / 8;
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = row + x * step;
      // The weights in Luma add up to 16384, or 1 << 14, so white stays exactly 255.
      grey[x] = static_cast<uint8_t>(Luma(p[0], p[1], p[2]));
    }
    return;
  }
  const std::vector<RGBQUAD>& palette = image.ColorTable();
  for (int x = 0; x < width; ++x) {
    const RGBQUAD& c = palette[static_cast<size_t>(PackedIndex(row, x, bpp))];
    grey[x] = static_cast<uint8_t>(Luma(c.rgbBlue, c.rgbGreen, c.rgbRed));
  }
}

bool IsGreyPicture(const Image& image) {
  // True-colour pictures answer false without a look at their pixels; for indexed ones unused
  // palette entries count too.
  if (!image.IsIndexed()) return false;
  for (const RGBQUAD& c : image.ColorTable())
    if (c.rgbRed != c.rgbGreen || c.rgbGreen != c.rgbBlue) return false;
  return true;
}

void NormaliseOneBit(Image& image) {
  if (image.GetBPP() != 1) return;
  RGBQUAD colors[2];
  image.GetColorTable(0, 2, colors);
  int dark = Luma(colors[0].rgbBlue, colors[0].rgbGreen, colors[0].rgbRed);
  int light = Luma(colors[1].rgbBlue, colors[1].rgbGreen, colors[1].rgbRed);
  if (dark <= light) return;
  std::swap(colors[0], colors[1]);
  image.SetColorTable(0, 2, colors);
  // Swapping the colours and inverting the bits must go together to keep the picture looking the
  // same. A width of 10 takes 2 bytes, so the spare bits are inverted too.
  size_t rowBytes = static_cast<size_t>(image.GetWidth() + 7) / 8;
  for (int y = 0; y < image.GetHeight(); ++y) {
    uint8_t* row = static_cast<uint8_t*>(image.GetPixelAddress(0, y));
    for (size_t i = 0; i < rowBytes; ++i) row[i] = static_cast<uint8_t>(~row[i]);
  }
}

}  // namespace w32::imaging
