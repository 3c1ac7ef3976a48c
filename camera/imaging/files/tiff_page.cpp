#include "imaging/files/tiff_page.h"

#include <opencv2/imgproc.hpp>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mvcam {

namespace {

// Eight grey values (little-endian in a word, first pixel in the low byte)
// to one byte of black bits, first pixel in the most significant bit,
// without a branch or a compare per pixel.
uint8_t PackEight(uint64_t grey) {
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  static_assert(kBlackBelow > 0 && kBlackBelow < 128, "the sum below must stay inside each byte");
  constexpr uint64_t kLift = 0x0101010101010101ull * (128 - kBlackBelow);
  // A byte's high bit ends up set when it is kBlackBelow or more.
  uint64_t light = (grey | ((grey & ~kHigh) + kLift)) & kHigh;
  uint64_t dark = ((light ^ kHigh) >> 7) * 0xFF;  // 0xFF for each dark byte
  // Byte i keeps only bit 7 - i; adding the bytes up gathers them in the
  // top byte (the bits are distinct, so nothing carries).
  return static_cast<uint8_t>(((dark & 0x0102040810204080ull) * 0x0101010101010101ull) >> 56);
}


#if defined(__SSE2__)
// Bytes with their bit order reversed: movemask gives the first pixel in
// the lowest bit, the page wants it in the highest.
struct ReversedBytes {
  uint8_t value[256];
  constexpr ReversedBytes() : value() {
    for (int i = 0; i < 256; ++i) {
      int r = 0;
      for (int b = 0; b < 8; ++b)
        if (i & (1 << b)) r |= 0x80 >> b;
      value[i] = static_cast<uint8_t>(r);
    }
  }
};
constexpr ReversedBytes kReversed;

// Sixteen pixels at a time: one signed compare after flipping the sign bits.
int PackSixteens(const uint8_t* grey, int width, uint8_t* packed) {
  const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i limit = _mm_set1_epi8(static_cast<char>(kBlackBelow ^ 0x80));
  int blocks = width / 16;
  for (int i = 0; i < blocks; ++i) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(grey + 16 * i));
    int dark = _mm_movemask_epi8(_mm_cmplt_epi8(_mm_xor_si128(v, flip), limit));
    packed[2 * i] = kReversed.value[dark & 0xFF];
    packed[2 * i + 1] = kReversed.value[(dark >> 8) & 0xFF];
  }
  return blocks * 2;
}
#else
int PackSixteens(const uint8_t*, int, uint8_t*) { return 0; }
#endif

}  // namespace

void PackBlackBits(const uint8_t* grey, int width, uint8_t* packed) {
  int full = width / 8;
  int done = PackSixteens(grey, width, packed);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  for (int i = done; i < full; ++i) {
    uint64_t word;
    std::memcpy(&word, grey + 8 * i, 8);
    packed[i] = PackEight(word);
  }
#else
  for (int i = done; i < full; ++i) {
    uint8_t byte = 0;
    for (int b = 0; b < 8; ++b)
      if (grey[8 * i + b] < kBlackBelow) byte |= static_cast<uint8_t>(0x80 >> b);
    packed[i] = byte;
  }
#endif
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
      case kTiffColourPage: {
        cv::Mat rgb(1, width, CV_8UC3, row.data());
        cv::cvtColor(pixels_.row(y), rgb, cv::COLOR_BGR2RGB);
        break;
      }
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
