// Device-independent bitmap records with their Windows layouts, shared by the
// picture class, the BMP codec and the drawing layer.
#pragma once

#include <w32/types.h>

#pragma pack(push, 2)
// The 14-byte file header of a .bmp file; packed to 2 as on Windows, so
// bfSize sits at offset 2.
struct BITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
};
#pragma pack(pop)

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // positive: rows stored bottom-up; negative: top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

// The OS/2 header that old .bmp files still carry.
struct BITMAPCOREHEADER {
  DWORD bcSize;
  WORD bcWidth;
  WORD bcHeight;
  WORD bcPlanes;
  WORD bcBitCount;
};

static_assert(sizeof(BITMAPFILEHEADER) == 14, "BITMAPFILEHEADER is 14 bytes");
static_assert(offsetof(BITMAPFILEHEADER, bfOffBits) == 10, "bfOffBits at offset 10");
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");
static_assert(sizeof(RGBQUAD) == 4, "RGBQUAD is 4 bytes");
static_assert(sizeof(BITMAPINFO) == 44, "BITMAPINFO is 44 bytes");
static_assert(sizeof(BITMAPCOREHEADER) == 12, "BITMAPCOREHEADER is 12 bytes");

#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_RLE4 2L
#define BI_BITFIELDS 3L
#define BI_JPEG 4L
#define BI_PNG 5L

// "BM" read as a little-endian WORD.
#define W32_BMP_SIGNATURE 0x4D42

using COLORREF = DWORD;
#ifndef RGB
#define RGB(r, g, b)                                                         \
  (static_cast<COLORREF>(static_cast<BYTE>(r) |                              \
                         (static_cast<WORD>(static_cast<BYTE>(g)) << 8) |    \
                         (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define GetRValue(c) (static_cast<BYTE>((c)&0xff))
#define GetGValue(c) (static_cast<BYTE>(((c) >> 8) & 0xff))
#define GetBValue(c) (static_cast<BYTE>(((c) >> 16) & 0xff))
#endif
#define CLR_INVALID 0xFFFFFFFFu

// Bytes of one stored DIB row: rows are padded to whole DWORDs.
inline LONG DibStride(LONG width, int bitCount) {
  return static_cast<LONG>(((static_cast<int64_t>(width) * bitCount + 31) / 32) * 4);
}
