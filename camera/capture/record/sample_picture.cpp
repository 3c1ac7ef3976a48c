/*
 * Scales a picture onto a black canvas of the sample's size and writes it out bottom-up in the
 * sample's pixel layout. DrawPictureIntoSample does its checks first, so a refusal leaves the
 * buffer untouched, then lets GDI stretch the picture into the rectangle from RecordingPlacement.
 * The canvas has 24 bits a pixel whatever the sample has, so only WriteRow deals with the
 * different output layouts.
 */
#include "capture/record/sample_picture.h"

#include <w32/gdi.h>

#include <cstring>

namespace mvcam {

// The smaller scale factor wins, so the whole picture fits. An 8 x 4 picture in an 8 x 8 frame has
// rH 2 and rW 1: the full width stays, top is 4 - 2 = 2 and bottom is 4 + 2 = 6.
RECT RecordingPlacement(int width, int height, int pictureWidth, int pictureHeight) {
  RECT r{0, 0, width, height};
  if (pictureWidth <= 0 || pictureHeight <= 0) return r;
  const double rH = static_cast<double>(height) / pictureHeight;
  const double rW = static_cast<double>(width) / pictureWidth;
  if (rH < rW) {
    r.left = static_cast<LONG>(width / 2 - rH * pictureWidth / 2);
    r.right = static_cast<LONG>(width / 2 + rH * pictureWidth / 2);
  } else {
    r.top = static_cast<LONG>(height / 2 - rW * pictureHeight / 2);
    r.bottom = static_cast<LONG>(height / 2 + rW * pictureHeight / 2);
  }
  return r;
}

namespace {

enum class Layout { kRgb32, kRgb24, kRgb565, kRgb555, kGrey8, kNone };

Layout LayoutOf(const VIDEOINFOHEADER& header, ULONG headerLength) {
  const BITMAPINFOHEADER& h = header.bmiHeader;
  switch (h.biBitCount) {
    case 32:
      return Layout::kRgb32;
    case 24:
      return Layout::kRgb24;
    case 8:
      return Layout::kGrey8;
    case 16:
      // The masks follow the header only when the block holds them.
      if (h.biCompression == BI_BITFIELDS && headerLength >= sizeof(VIDEOINFOHEADER) + 12 &&
          GetBitmapSubtype(&h) == MEDIASUBTYPE_RGB565)
        return Layout::kRgb565;
      // Plain BI_RGB at 16 bits means RGB555; other masks end up here too.
      return Layout::kRgb555;
    default:
      return Layout::kNone;
  }
}

void WriteRow(Layout layout, const BYTE* bgr, int width, BYTE* out) {
  for (int x = 0; x < width; ++x, bgr += 3) {
    const BYTE b = bgr[0], g = bgr[1], r = bgr[2];
    switch (layout) {
      case Layout::kRgb32:
        out[0] = b;
        out[1] = g;
        out[2] = r;
        out[3] = 0;
        out += 4;
        break;
      case Layout::kRgb24:
        out[0] = b;
        out[1] = g;
        out[2] = r;
        out += 3;
        break;
      case Layout::kRgb565: {
        // Pure green gives 63 << 5 = 0x07E0, stored low byte first as E0 07.
        auto v = static_cast<WORD>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
        out[0] = static_cast<BYTE>(v & 0xFF);
        out[1] = static_cast<BYTE>(v >> 8);
        out += 2;
        break;
      }
      case Layout::kRgb555: {
        auto v = static_cast<WORD>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
        out[0] = static_cast<BYTE>(v & 0xFF);
        out[1] = static_cast<BYTE>(v >> 8);
        out += 2;
        break;
      }
      // The weights add up to 1000 and the 500 rounds to nearest, so white gives 255 and the byte
      // cannot overflow.
      case Layout::kGrey8:
        *out++ = static_cast<BYTE>((r * 299 + g * 587 + b * 114 + 500) / 1000);
        break;
      case Layout::kNone:
        return;
    }
  }
}

}  // namespace

bool DrawPictureIntoSample(const w32::Image& picture, const VIDEOINFOHEADER& header,
                           ULONG headerLength, BYTE* out, size_t capacity) {
  const BITMAPINFOHEADER& h = header.bmiHeader;
  const Layout layout = LayoutOf(header, headerLength);
  if (picture.IsNull() || !out || layout == Layout::kNone || h.biWidth <= 0 || h.biHeight <= 0)
    return false;
  const int width = h.biWidth, height = h.biHeight;
  // Rows are padded to four bytes: 5 pixels of 24 bits need 15 bytes and take 16.
  const size_t stride = WIDTHBYTES(static_cast<DWORD>(width) * h.biBitCount);
  if (capacity < stride * static_cast<size_t>(height)) return false;

  w32::Image canvas;
  if (!canvas.Create(width, -height, 24)) return false;  // black, rows top-down
  HDC dc = canvas.GetDC();
  if (!dc) return false;
  // When shrinking, this mode drops surplus rows and columns, where the default would AND their
  // colours together.
  SetStretchBltMode(dc, COLORONCOLOR);
  const RECT place = RecordingPlacement(width, height, picture.GetWidth(), picture.GetHeight());
  picture.StretchBlt(dc, place.left, place.top, place.right - place.left, place.bottom - place.top,
                     0, 0, picture.GetWidth(), picture.GetHeight(), SRCCOPY);
  canvas.ReleaseDC();

  // The sample is bottom-up: its first row is the picture's last.
  for (int y = 0; y < height; ++y) {
    const BYTE* row = static_cast<const BYTE*>(canvas.GetPixelAddress(0, y));
    // Only the pixels are written; padding at the end of a row keeps its old bytes.
    WriteRow(layout, row, width, out + stride * static_cast<size_t>(height - 1 - y));
  }
  return true;
}

}  // namespace mvcam
