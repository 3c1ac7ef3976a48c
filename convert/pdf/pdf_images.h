// The image side of the PDF reader's page conversion: which image streams
// go into the package as they are, how a decoded engine bitmap becomes an
// image file (the bitmap-to-file table), and the image object's matrix.
// The reader's ConvertImage, LoadImageBitmap, AddImageResource and
// FlushTiles (pdf_images.cpp) are built on these.
#pragma once

#include <cstdint>

#include "base/cca_matrix.h"
#include "pdf/engine/pdf_bitmap.h"
#include "pdf/engine/pdf_image.h"
#include "pdf/engine/pdf_page.h"

// One row of the bitmap-to-file table.
struct PdfImageFileKind {
  int convertTo = pdf_engine::kBitmapNone;  // engine format to convert to first, or none
  int dibFormat = 0;                        // CCA_Dib format of the pixels handed to the encoder
  int encoderType = 0;                      // 1 BMP, 3 JPEG, 6 PNG
  const char* extension = "";
};

// False for an engine format no file is made of.
bool PdfImageFileKindOf(int engineFormat, PdfImageFileKind* kind);

// True when the stream's own bytes can go into the package: an image
// XObject, no stencil, no Mask, SMask or Decode, one DCTDecode or
// JPXDecode filter and a DeviceRGB or DeviceGray colour space.
bool PdfImagePassThrough(const pdf_engine::Image& image);

// Pixels of an image displayed over width x height points at 96 dots per
// inch, rounded up.
int PdfImageTargetPixels(double points);

// The CTM that draws the image's unit square (first row at the top) inside
// a boundary whose left and bottom are given, for image matrix m in page
// space (y up).
CCA_Matrix PdfImageCtm(const pdf_engine::Matrix& m, double left, double bottom);
