// What ImagetoOfd learns of a source image file without decoding it
// through Qt: a JPEG's size and resolution from its header (its data
// checked by the decoder's entropy pass, so a broken file still counts as
// no image), a TIFF's page count and compression; and the writing of a
// resampled bilevel copy in the source's compression.
#pragma once

#include <string>
#include <vector>

struct JpegFacts {
  int width = 0;
  int height = 0;
  int densityUnit = 0;  // JFIF: 0 none, 1 per inch, 2 per centimetre
  int xDensity = 0;
  int yDensity = 0;
};

// True when the file is a JPEG whose header reads and whose compressed
// data decodes without a fatal error (the same errors a full decode
// stops at); its pixels are never made.
bool ReadJpegFacts(const std::string& hostPath, JpegFacts* facts);

struct TiffFacts {
  int pages = 0;        // directories in the file
  int compression = 0;  // of the first, libtiff's code (1 none, 4 G4 ...)
};

bool ReadTiffFacts(const std::string& hostPath, TiffFacts* facts);

// Writes a bilevel TIFF: rows most significant bit first, 1 for black,
// `stride` bytes a row, `dpi` on both axes, in `compression` when libtiff
// can write it (else CCITT Group 4). False when the file cannot be written.
bool WriteOneBitTiff(const std::string& hostPath, int width, int height, const std::vector<unsigned char>& rows,
                     int stride, int dpi, int compression);
