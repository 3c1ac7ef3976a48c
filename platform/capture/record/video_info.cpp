// Subtype and size of an uncompressed bitmap header.
#include <w32/capture/video_info.h>

GUID GetBitmapSubtype(const BITMAPINFOHEADER* header) {
  if (!header) return GUID_NULL;
  switch (header->biBitCount) {
    case 1:
      return MEDIASUBTYPE_RGB1;
    case 4:
      return MEDIASUBTYPE_RGB4;
    case 8:
      return MEDIASUBTYPE_RGB8;
    case 16: {
      if (header->biCompression == BI_BITFIELDS) {
        // The masks follow the header, as in VIDEOINFO and BITMAPINFO.
        const DWORD* masks = reinterpret_cast<const DWORD*>(header + 1);
        if (masks[0] == RGB565_RED_MASK && masks[1] == RGB565_GREEN_MASK &&
            masks[2] == RGB565_BLUE_MASK)
          return MEDIASUBTYPE_RGB565;
      }
      return MEDIASUBTYPE_RGB555;
    }
    case 24:
      return MEDIASUBTYPE_RGB24;
    case 32:
      return MEDIASUBTYPE_RGB32;
    default:
      return GUID_NULL;
  }
}

DWORD GetBitmapSize(const BITMAPINFOHEADER* header) { return header ? DIBSIZE(*header) : 0; }
