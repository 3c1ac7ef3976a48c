// The TIFF merge: one page per picture in a multi-page TIFF through
// libtiff, with the compression chosen by type.
#include "merge.h"

#include <tiffio.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <algorithm>
#include <memory>
#include <vector>

namespace yuconvert {
namespace {

// Sets only the printed size, not the pixels: 320 pixels come out 3.33 inches wide.
constexpr float kDpi = 96.0f;
// JPEG strips hold whole blocks of 8 x 8 (16 with chroma subsampling).
constexpr uint32_t kJpegRowsPerStrip = 16;
// Grey values 0 to 127 turn black, 128 to 255 white.
constexpr int kBlackBelow = 128;

// LZW leaves the switch by break, so the last return serves it and also any value outside the
// enumerators.
uint16_t CompressionOf(TiffCodec codec) {
  switch (codec) {
    case TiffCodec::kNone: return COMPRESSION_NONE;
    case TiffCodec::kJpeg: return COMPRESSION_JPEG;
    case TiffCodec::kDeflate: return COMPRESSION_ADOBE_DEFLATE;
    case TiffCodec::kGroup4: return COMPRESSION_CCITTFAX4;
    case TiffCodec::kPackBits: return COMPRESSION_PACKBITS;
    case TiffCodec::kLzw: break;
  }
  return COMPRESSION_LZW;
}

// Sets the tags both kinds of page share. They must be in place before the first scanline, because
// libtiff fixes the page layout then. The page number tag takes two values, the page counted from
// zero and the total.
void PageFields(TIFF* tif, const cv::Mat& picture, uint16_t page, uint16_t pages) {
  TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
  TIFFSetField(tif, TIFFTAG_PAGENUMBER, page, pages);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(picture.cols));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(picture.rows));
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, kDpi);
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, kDpi);
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
}

bool WriteColourPage(TIFF* tif, const cv::Mat& bgr, TiffCodec codec, int quality) {
  cv::Mat rgb;
  // OpenCV holds blue first, while an RGB TIFF stores red first; without the swap the two would
  // trade places.
  cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, CompressionOf(codec));
  if (codec == TiffCodec::kJpeg) {
    // The quality is a setting of the JPEG codec, so libtiff knows this tag only after the
    // compression has been set above.
    TIFFSetField(tif, TIFFTAG_JPEGQUALITY, std::clamp(quality, 1, 100));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kJpegRowsPerStrip);
  } else {
    // Libtiff works out the default from the size of a row, so width, samples and bits must be set
    // before this call.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
  }
  for (int y = 0; y < rgb.rows; ++y)
    if (TIFFWriteScanline(tif, rgb.ptr(y), static_cast<uint32_t>(y), 0) < 0) return false;
  return true;
}

// Packs the picture to one bit per pixel for Group 4, which cannot hold grey or colour.
bool WriteBilevelPage(TIFF* tif, const cv::Mat& bgr) {
  cv::Mat grey;
  cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  // With this setting a 0 bit is white, so a cleared row is a white row and only dark pixels need
  // a bit.
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(grey.rows));
  // Rounds up to whole bytes: 200 pixels take 25 bytes, 201 take 26.
  std::vector<unsigned char> row((static_cast<size_t>(grey.cols) + 7) / 8);
  for (int y = 0; y < grey.rows; ++y) {
    // The buffer is reused and bits are only ever added, so black pixels of the row before would
    // remain without this.
    std::fill(row.begin(), row.end(), 0);
    const unsigned char* src = grey.ptr(y);
    // The leftmost pixel is the highest bit: x = 10 lands in byte 1 with the mask 0x80 >> 2 =
    // 0x20.
    for (int x = 0; x < grey.cols; ++x)
      if (src[x] < kBlackBelow) row[static_cast<size_t>(x) / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
    if (TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) < 0) return false;
  }
  return true;
}

bool WritePages(TIFF* tif, const std::vector<std::string>& pictures, TiffCodec codec, int quality) {
  uint16_t pages = static_cast<uint16_t>(pictures.size());
  for (uint16_t i = 0; i < pages; ++i) {
    cv::Mat bgr = cv::imread(pictures[i], cv::IMREAD_COLOR);
    if (bgr.empty()) return false;
    PageFields(tif, bgr, i, pages);
    bool ok = codec == TiffCodec::kGroup4 ? WriteBilevelPage(tif, bgr) : WriteColourPage(tif, bgr, codec, quality);
    // Finishes the page and starts an empty one, which is why every tag is set anew for each
    // picture.
    if (!ok || !TIFFWriteDirectory(tif)) return false;
  }
  return true;
}

}  // namespace

TiffCodec CodecOfType(int type) {
  switch (type) {
    case 0: return TiffCodec::kNone;
    case 2: return TiffCodec::kJpeg;
    case 3: return TiffCodec::kDeflate;
    case 4: return TiffCodec::kGroup4;
    case 5: return TiffCodec::kPackBits;
    default: return TiffCodec::kLzw;
  }
}

// Opening with "w" empties a file already at this path, so a failed merge loses the earlier file
// as well, unlike the PDF merge when a picture fails.
bool MergeToTiff(const std::vector<std::string>& pictures, const std::string& tiff, TiffCodec codec, int quality) {
  TIFF* tif = TIFFOpen(tiff.c_str(), "w");
  if (!tif) return false;
  bool ok = WritePages(tif, pictures, codec, quality);
  // Closing flushes and releases the file, so it comes before the removal.
  TIFFClose(tif);
  // A merge that failed half way leaves no broken file behind.
  if (!ok) std::remove(tiff.c_str());
  return ok;
}

}  // namespace yuconvert
