// The merge library of the merge demo: image files merged into one PDF or
// one multi-page TIFF. All functions are cdecl; 8-bit paths are UTF-8.
#pragma once

#include <w32/types.h>

extern "C" {

// Appends an image file to the PDF list; 1, or 0 for a null path.
W32_EXPORT int AddFileToPDFList(const char* imagePath);
// Writes every file of the PDF list as one page each, in order. JPEG files
// go in as they are; other pictures are encoded as JPEG of `quality`
// (1-100). The list stays. 1 when written, 0 when the list is empty or a
// file cannot be read or written.
W32_EXPORT int ConvertToPDF(const char* pdfPath, int quality);
// Empties the PDF list (0), the TIFF list (1) or both (any other value); 1.
W32_EXPORT int ClearConvert(int which);
// Appends an image file to the TIFF list; 1, or 0 for a null path.
W32_EXPORT int AddFileToTIFList(const char* imagePath);
// The compression of the next TIFF: -1 default (LZW), 0 none, 1 LZW,
// 2 JPEG of `quality`, 3 Deflate, 4 CCITT Group 4 (black and white pages),
// 5 PackBits; another type means the default. 1.
W32_EXPORT int SetTifCodeOption(int type, int quality);
// Writes every file of the TIFF list as one page each, in order; the list
// stays. 1 when written, 0 when the list is empty or a file cannot be read
// or written.
W32_EXPORT int ConvertToTif(const char* tifPath);

}  // extern "C"
