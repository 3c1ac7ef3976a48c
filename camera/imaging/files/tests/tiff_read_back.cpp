/*
 * Turns a TIFF on disk back into plain values for comparison: one record per directory, with its
 * tags, first JPEG quantiser and decoded rows. The other helpers give a file's raw bytes and its
 * existence without libtiff.
 */
#include "tiff_read_back.h"

#include <ck_test/path_exists.h>
#include <tiffio.h>

#include <fstream>
#include <iterator>

namespace mvcam_test {

namespace {
// After the marker FF DB come two length bytes and a precision-and-id byte, so the first value
// lies five bytes past the FF. Adding 5 to i, rather than subtracting it from count, avoids
// wrapping when count is 0.
int FirstQuantiser(TIFF* tif) {
  uint32_t count = 0;
  uint8_t* tables = nullptr;
  if (!TIFFGetField(tif, TIFFTAG_JPEGTABLES, &count, &tables)) return -1;
  for (uint32_t i = 0; i + 5 < count; ++i)
    if (tables[i] == 0xFF && tables[i + 1] == 0xDB) return tables[i + 5];
  return -1;
}
}  // namespace

std::vector<TiffPageInfo> ReadTiffPages(const std::string& hostPath) {
  std::vector<TiffPageInfo> pages;
  TIFF* tif = TIFFOpen(hostPath.c_str(), "r");
  if (!tif) return pages;
  do {
    // Declared inside the loop so that each page's samples get their own buffer; a reused one
    // would be shared with pages already stored.
    TiffPageInfo p;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &p.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &p.length);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &p.bitsPerSample);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &p.samplesPerPixel);
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &p.rowsPerStrip);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &p.compression);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &p.photometric);
    TIFFGetField(tif, TIFFTAG_FILLORDER, &p.fillOrder);
    TIFFGetField(tif, TIFFTAG_PLANARCONFIG, &p.planar);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &p.xResolution);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &p.yResolution);
    TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &p.resolutionUnit);
    p.strips = TIFFNumberOfStrips(tif);
    p.jpegQuantFirst = FirstQuantiser(tif);
    int rowBytes = static_cast<int>(TIFFScanlineSize(tif));
    p.samples.create(static_cast<int>(p.length), rowBytes, CV_8UC1);
    for (uint32_t y = 0; y < p.length; ++y) TIFFReadScanline(tif, p.samples.ptr(static_cast<int>(y)), y, 0);
    // Same bytes, new shape: a row of 30 bytes becomes 10 three-channel pixels.
    if (p.samplesPerPixel == 3) p.samples = p.samples.reshape(3);
    pages.push_back(p);
  } while (TIFFReadDirectory(tif));
  TIFFClose(tif);
  return pages;
}

std::vector<uint8_t> FileBytes(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  // A file that cannot be opened gives an empty vector, as an empty file does.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool FileExists(const std::string& hostPath) {
  return ck_test::PathExists(hostPath);
}

}  // namespace mvcam_test
