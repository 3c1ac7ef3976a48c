// Small bitmaps for the bitmap and codec tests.
#pragma once

#include <cstdint>
#include <memory>

#include "base/cca_dib.h"

namespace dib_test {

inline std::unique_ptr<CCA_Dib> Make(int width, int height, int format) {
  std::unique_ptr<CCA_Dib> dib(new CCA_Dib());
  if (!dib->Create(width, height, format)) return nullptr;
  return dib;
}

// A bitmap filled with one colour through SetPixel.
inline std::unique_ptr<CCA_Dib> Filled(int width, int height, int format, uint32_t argb) {
  std::unique_ptr<CCA_Dib> dib = Make(width, height, format);
  if (dib) dib->Clear(argb);
  return dib;
}

inline int Bit(const CCA_Dib& dib, int x, int y) {
  return (dib.GetScanline(y)[x >> 3] >> (7 - (x & 7))) & 1;
}

inline void SetBit(CCA_Dib& dib, int x, int y, int v) {
  uint8_t* row = dib.GetScanline(y);
  if (v)
    row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
  else
    row[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
}

// Every pixel of a and b equal, compared through GetPixel (colour formats)
// or the raw bytes of each row's pixels (mask and indexed formats).
inline bool SamePixels(const CCA_Dib& a, const CCA_Dib& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetFormat() != b.GetFormat())
    return false;
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x) {
      if (a.GetBPP() == 1) {
        if (Bit(a, x, y) != Bit(b, x, y)) return false;
      } else if (a.GetBPP() == 8) {
        if (a.GetScanline(y)[x] != b.GetScanline(y)[x]) return false;
      } else if (a.GetPixel(x, y) != b.GetPixel(x, y)) {
        return false;
      }
    }
  return true;
}

}  // namespace dib_test
