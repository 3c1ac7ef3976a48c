/*
 * Copies platform bitmaps out row by row, either as stored bytes or as OpenCV pictures that own
 * their pixels. Each row's address is asked of the bitmap, so neither path depends on padding
 * between rows or on the direction in which they are stored.
 */
#include "imaging/files/bitmap_rows.h"

#include <cstring>

namespace mvcam {

// Adding 7 rounds up to whole bytes: 10 pixels of 1 bit take 17 / 8 = 2 bytes.
size_t PackedRowBytes(const w32::Image& bitmap) {
  return (static_cast<size_t>(bitmap.GetWidth()) * static_cast<size_t>(bitmap.GetBPP()) + 7) / 8;
}

bool CopyBitmapRows(const w32::Image& bitmap, uint8_t* buffer, size_t bufferSize) {
  if (bitmap.IsNull() || !buffer) return false;
  size_t rowBytes = PackedRowBytes(bitmap);
  size_t height = static_cast<size_t>(bitmap.GetHeight());
  // Dividing avoids a product that could overflow: 100 bytes hold 3 rows of 30, too few for a
  // height of 4.
  if (bufferSize / rowBytes < height) return false;
  for (size_t y = 0; y < height; ++y)
    std::memcpy(buffer + y * rowBytes, bitmap.GetPixelAddress(0, static_cast<int>(y)), rowBytes);
  return true;
}

cv::Mat BitmapToPicture(const w32::Image& bitmap) {
  if (bitmap.IsNull()) return cv::Mat();
  int width = bitmap.GetWidth(), height = bitmap.GetHeight();
  switch (bitmap.GetBPP()) {
    case 24: {
      cv::Mat picture(height, width, CV_8UC3);
      for (int y = 0; y < height; ++y)
        std::memcpy(picture.ptr(y), bitmap.GetPixelAddress(0, y), static_cast<size_t>(width) * 3);
      return picture;
    }
    case 8: {
      cv::Mat picture(height, width, CV_8UC1);
      // An index is a grey level only under a grey ramp; any other table
      // (a GIF's colours, an uneven grey table) is looked up.
      uint8_t lookup[256];
      bool ramp = bitmap.HasGreyRampPalette();
      const std::vector<RGBQUAD>& table = bitmap.ColorTable();
      for (int i = 0; i < 256; ++i) {
        const RGBQUAD& c = table[static_cast<size_t>(i)];
        // The weights add up to 16384, which the shift by 14 divides out, and 8192 rounds to
        // nearest. White stays 255 and pure red gives 76.
        lookup[i] = ramp ? static_cast<uint8_t>(i)
                         : static_cast<uint8_t>((c.rgbBlue * 1868 + c.rgbGreen * 9617 + c.rgbRed * 4899 + 8192) >> 14);
      }
      for (int y = 0; y < height; ++y) {
        const auto* src = static_cast<const uint8_t*>(bitmap.GetPixelAddress(0, y));
        uint8_t* dst = picture.ptr(y);
        for (int x = 0; x < width; ++x) dst[x] = lookup[src[x]];
      }
      return picture;
    }
    case 1: {
      cv::Mat picture(height, width, CV_8UC1);
      for (int y = 0; y < height; ++y) {
        const auto* src = static_cast<const uint8_t*>(bitmap.GetPixelAddress(0, y));
        uint8_t* dst = picture.ptr(y);
        // The highest bit is the leftmost pixel: x = 10 reads byte 1, shifted right by 5.
        for (int x = 0; x < width; ++x) dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
      }
      return picture;
    }
    default:
      return cv::Mat();
  }
}

}  // namespace mvcam
