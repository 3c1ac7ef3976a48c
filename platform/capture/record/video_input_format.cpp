/*
 * Translates a DirectShow video type into what the scaler needs to walk the picture's memory. The
 * subtype alone picks the pixel format and bit depth; the header supplies size and row direction,
 * and for 8-bit pictures the colours. Row step and picture size are computed from these, not read
 * from biSizeImage, and VideoEncoder::Encode relies on them to check buffer lengths and find the
 * first row.
 */
#include "capture/record/video_input_format.h"

#include <w32/capture/video_info.h>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <cstring>

namespace w32 {
namespace capture {

bool VideoInputFormat::FromMediaType(const AM_MEDIA_TYPE& type, VideoInputFormat* format) {
  if (!IsEqualGUID(type.majortype, MEDIATYPE_Video) ||
      !IsEqualGUID(type.formattype, FORMAT_VideoInfo) || !type.pbFormat ||
      type.cbFormat < sizeof(VIDEOINFOHEADER))
    return false;
  const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // The limits keep the negation below from overflowing and the row arithmetic within its types.
  // Zero height is refused, as it has no rows.
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > 32768 || h.biHeight > 32768 ||
      h.biHeight < -32768)
    return false;
  VideoInputFormat f;
  f.width = h.biWidth;
  f.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  const GUID& s = type.subtype;
  int bits;
  if (IsEqualGUID(s, MEDIASUBTYPE_RGB32)) {
    // The library names formats by byte order in memory, where Windows RGB stores blue first; the
    // fourth byte is ignored.
    f.pixelFormat = AV_PIX_FMT_BGR0;
    bits = 32;
  } else if (IsEqualGUID(s, MEDIASUBTYPE_RGB24)) {
    f.pixelFormat = AV_PIX_FMT_BGR24;
    bits = 24;
  } else if (IsEqualGUID(s, MEDIASUBTYPE_RGB565)) {
    f.pixelFormat = AV_PIX_FMT_RGB565LE;
    bits = 16;
  } else if (IsEqualGUID(s, MEDIASUBTYPE_RGB555)) {
    f.pixelFormat = AV_PIX_FMT_RGB555LE;
    bits = 16;
  } else if (IsEqualGUID(s, MEDIASUBTYPE_RGB8)) {
    f.pixelFormat = AV_PIX_FMT_PAL8;
    bits = 8;
  } else if (IsEqualGUID(s, MEDIASUBTYPE_YUY2)) {
    f.pixelFormat = AV_PIX_FMT_YUYV422;
    bits = 16;
  } else {
    return false;
  }
  // Uncompressed RGB is stored bottom-up unless its height is negative;
  // YUV is always top-down.
  bool yuv = f.pixelFormat == AV_PIX_FMT_YUYV422;
  f.bottomUp = !yuv && h.biHeight > 0;
  // RGB rows are padded to 4 bytes: width 3 at 24 bits is 9 bytes of pixels but a step of 12. The
  // YUY2 row below is taken unpadded, at 2 bytes a pixel.
  f.stride = static_cast<int>(WIDTHBYTES(static_cast<DWORD>(f.width) * bits));
  if (yuv) f.stride = f.width * 2;
  f.imageBytes = static_cast<size_t>(f.stride) * static_cast<size_t>(f.height);
  if (bits == 8) {
    // The colour table follows the header; a missing one reads as grey.
    f.palette.resize(256);
    const size_t tableOffset = sizeof(VIDEOINFOHEADER);
    // Only whole entries inside the format block count, so 64 bytes after the header give 16
    // colours. biClrUsed can lower that number but not raise it; 0 means no limit of its own.
    size_t entries = type.cbFormat > tableOffset ? (type.cbFormat - tableOffset) / 4 : 0;
    if (h.biClrUsed && h.biClrUsed < entries) entries = h.biClrUsed;
    if (entries > 256) entries = 256;
    for (size_t i = 0; i < 256; ++i) {
      if (i < entries) {
        RGBQUAD q;
        // Copied bytewise, as nothing here ensures the table's alignment.
        std::memcpy(&q, type.pbFormat + tableOffset + 4 * i, 4);
        f.palette[i] = 0xFF000000u | (static_cast<uint32_t>(q.rgbRed) << 16) |
                       (static_cast<uint32_t>(q.rgbGreen) << 8) | q.rgbBlue;
      } else {
        uint32_t l = static_cast<uint32_t>(i);
        // Index 128 becomes 0xFF808080, opaque mid grey. Entries past the end of a short table are
        // filled this way too.
        f.palette[i] = 0xFF000000u | (l << 16) | (l << 8) | l;
      }
    }
  }
  *format = std::move(f);
  return true;
}

}  // namespace capture
}  // namespace w32
