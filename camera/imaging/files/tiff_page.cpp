#include "imaging/files/tiff_page.h"

#include <opencv2/imgproc.hpp>

#include <cstring>

namespace mvcam {

void PackBlackBits(const uint8_t* grey, int width, uint8_t* packed) {
  int full = width / 8;
  for (int i = 0; i < full; ++i) {
    const uint8_t* g = grey + 8 * i;
    packed[i] = static_cast<uint8_t>(((g[0] < kBlackBelow) << 7) | ((g[1] < kBlackBelow) << 6) |
                                     ((g[2] < kBlackBelow) << 5) | ((g[3] < kBlackBelow) << 4) |
                                     ((g[4] < kBlackBelow) << 3) | ((g[5] < kBlackBelow) << 2) |
                                     ((g[6] < kBlackBelow) << 1) | (g[7] < kBlackBelow));
  }
  if (width % 8) {
    uint8_t last = 0;
    for (int x = full * 8; x < width; ++x)
      if (grey[x] < kBlackBelow) last |= static_cast<uint8_t>(0x80 >> (x & 7));
    packed[full] = last;
  }
}

bool TiffPage::Prepare(const cv::Mat& picture, int kind) {
  kind_ = -1;
  pixels_.release();
  if (picture.empty() || picture.depth() != CV_8U) return false;
  int channels = picture.channels();
  switch (kind) {
    case kTiffColourPage:
      if (channels != 3) return false;
      pixels_ = picture;  // rows are reordered to red-green-blue as they are written
      break;
    case kTiffGreyPage:
    case kTiffBlackWhitePage:
      // Blue-green-red weights: the pictures are BGR.
      if (channels == 1) {
        pixels_ = picture;
      } else if (channels == 3) {
        cv::cvtColor(picture, pixels_, cv::COLOR_BGR2GRAY);
      } else if (channels == 4) {
        cv::cvtColor(picture, pixels_, cv::COLOR_BGRA2GRAY);
      } else {
        return false;
      }
      break;
    default:
      return false;
  }
  kind_ = kind;
  return true;
}

int TiffPage::WrittenWidth() const {
  return kind_ == kTiffBlackWhitePage ? (pixels_.cols + 7) / 8 * 8 : pixels_.cols;
}

void TiffPage::SetTags(TIFF* tif, int xResolution, int yResolution, int jpegQuality) const {
  bool colour = kind_ == kTiffColourPage, blackWhite = kind_ == kTiffBlackWhitePage;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(WrittenWidth()));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(pixels_.rows));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, blackWhite ? 1 : 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, colour ? 3 : 1);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(pixels_.rows));
  TIFFSetField(tif, TIFFTAG_COMPRESSION, blackWhite ? COMPRESSION_CCITTFAX4 : COMPRESSION_JPEG);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
               colour ? PHOTOMETRIC_RGB : blackWhite ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<double>(xResolution));
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<double>(yResolution));
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  if (!blackWhite) {
    TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    TIFFSetField(tif, TIFFTAG_JPEGQUALITY, jpegQuality);
  }
}

bool TiffPage::WriteRows(TIFF* tif) const {
  int width = pixels_.cols;
  std::vector<uint8_t> row(static_cast<size_t>(kind_ == kTiffColourPage ? width * 3 : width));
  for (int y = 0; y < pixels_.rows; ++y) {
    const uint8_t* src = pixels_.ptr<uint8_t>(y);
    switch (kind_) {
      case kTiffColourPage:
        for (int x = 0; x < width; ++x) {
          row[3 * x] = src[3 * x + 2];
          row[3 * x + 1] = src[3 * x + 1];
          row[3 * x + 2] = src[3 * x];
        }
        break;
      case kTiffGreyPage:
        std::memcpy(row.data(), src, static_cast<size_t>(width));
        break;
      default:
        PackBlackBits(src, width, row.data());
    }
    if (TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) < 0) return false;
  }
  return true;
}

}  // namespace mvcam
