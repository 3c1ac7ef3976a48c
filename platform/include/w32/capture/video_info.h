// Uncompressed video formats: the RGB subtypes, VIDEOINFO (the video
// header with its colour table or bit masks) and the helpers that give a
// bitmap header its subtype and image size.
#pragma once

#include <w32/capture/media_type.h>

#include <cstddef>

W32_DEFINE_GUID(MEDIASUBTYPE_RGB1, 0xe436eb78, 0x524f, 0x11ce, 0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b,
                0xa7, 0x70);
W32_DEFINE_GUID(MEDIASUBTYPE_RGB4, 0xe436eb79, 0x524f, 0x11ce, 0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b,
                0xa7, 0x70);
W32_DEFINE_GUID(MEDIASUBTYPE_RGB8, 0xe436eb7a, 0x524f, 0x11ce, 0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b,
                0xa7, 0x70);
W32_DEFINE_GUID(MEDIASUBTYPE_RGB565, 0xe436eb7b, 0x524f, 0x11ce, 0x9f, 0x53, 0x00, 0x20, 0xaf,
                0x0b, 0xa7, 0x70);
W32_DEFINE_GUID(MEDIASUBTYPE_RGB555, 0xe436eb7c, 0x524f, 0x11ce, 0x9f, 0x53, 0x00, 0x20, 0xaf,
                0x0b, 0xa7, 0x70);

#define iPALETTE_COLORS 256
#define iMASK_COLORS 3

// The masks of the 16-bit layouts (BI_BITFIELDS).
#define RGB565_RED_MASK 0xF800
#define RGB565_GREEN_MASK 0x07E0
#define RGB565_BLUE_MASK 0x001F
#define RGB555_RED_MASK 0x7C00
#define RGB555_GREEN_MASK 0x03E0
#define RGB555_BLUE_MASK 0x001F

struct TRUECOLORINFO {
  DWORD dwBitMasks[iMASK_COLORS];
  RGBQUAD bmiColors[iPALETTE_COLORS];
};

// VIDEOINFOHEADER followed by what its bitmap header needs: a colour table
// (8 bits and fewer) or the three masks (BI_BITFIELDS).
struct VIDEOINFO {
  RECT rcSource;
  RECT rcTarget;
  DWORD dwBitRate;
  DWORD dwBitErrorRate;
  REFERENCE_TIME AvgTimePerFrame;
  BITMAPINFOHEADER bmiHeader;
  union {
    RGBQUAD bmiColors[iPALETTE_COLORS];
    DWORD dwBitMasks[iMASK_COLORS];
    TRUECOLORINFO TrueColorInfo;
  };
};
static_assert(offsetof(VIDEOINFO, bmiColors) == sizeof(VIDEOINFOHEADER), "VIDEOINFO layout");

#define SIZE_VIDEOHEADER static_cast<ULONG>(sizeof(VIDEOINFOHEADER))
#define HEADER(videoInfo) (&((reinterpret_cast<VIDEOINFOHEADER*>(videoInfo))->bmiHeader))

// Bytes of one row and of the whole picture of a bitmap header (rows padded
// to four bytes; the height's sign is ignored).
#define WIDTHBYTES(bits) ((static_cast<DWORD>(bits) + 31u) / 32u * 4u)
#define DIBWIDTHBYTES(bi) WIDTHBYTES(static_cast<DWORD>((bi).biWidth) * (bi).biBitCount)
#define DIBSIZE(bi) \
  (DIBWIDTHBYTES(bi) * static_cast<DWORD>((bi).biHeight < 0 ? -(bi).biHeight : (bi).biHeight))

// The subtype of an uncompressed bitmap header: RGB1/4/8/24/32, and for 16
// bits RGB565 when its masks say so (BI_BITFIELDS), RGB555 otherwise.
// GUID_NULL for anything else.
W32API GUID GetBitmapSubtype(const BITMAPINFOHEADER* header);
// DIBSIZE of the header; 0 for null.
W32API DWORD GetBitmapSize(const BITMAPINFOHEADER* header);
