// DIBs that callers hand in or ask for, described by a BITMAPINFO.
#pragma once

#include "gdi/gdi_object.h"
#include "gdi/pixel_view.h"

#include <w32/gdi.h>

#include <vector>

namespace w32 {
namespace gdi {

struct DibFormat {
  int width = 0;
  int height = 0;        // rows, positive
  bool topDown = false;  // negative biHeight
  int bpp = 0;
  size_t stride = 0;
  std::vector<PaletteEntry> palette;
};

// Reads the header (and colour table) of a caller's BITMAPINFO. False with
// ERROR_INVALID_PARAMETER for compressed or unsupported formats.
bool ReadDibFormat(const BITMAPINFO* info, UINT usage, DibFormat* out);

// A view over a caller's DIB bits in `format` (read or written in place).
PixelView ViewOfDib(const void* bits, const DibFormat& format);

// The BITMAP and DIBSECTION records of a bitmap.
DIBSECTION DescribeBitmap(const BitmapObject& bitmap);

}  // namespace gdi
}  // namespace w32
