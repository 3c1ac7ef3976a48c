// One page of the TIFF page writer: the picture made ready for its kind,
// the page's tags, and its rows.
#pragma once

#include <opencv2/core.hpp>

#include <tiffio.h>

#include <cstdint>
#include <vector>

namespace mvcam {

enum TiffPageKind {
  kTiffColourPage = 0,      // JPEG-compressed RGB
  kTiffGreyPage = 1,        // JPEG-compressed grey
  kTiffBlackWhitePage = 2,  // CCITT Group 4, white is zero
};

// Grey values below this are black on a black-and-white page.
constexpr int kBlackBelow = 125;

// Packs a row of grey values eight pixels to a byte, most significant bit
// first: 1 (black) below kBlackBelow, else 0; the last byte is padded with
// 0 bits (white).
void PackBlackBits(const uint8_t* grey, int width, uint8_t* packed);

class TiffPage {
 public:
  // False (and nothing prepared) when the kind is not 0, 1 or 2, or the
  // picture does not fit it: a colour page needs three 8-bit channels, the
  // others one or more 8-bit channels. The caller's picture is not changed.
  bool Prepare(const cv::Mat& picture, int kind);

  int WrittenWidth() const;
  int Height() const { return pixels_.rows; }

  // Sets the page's tags in the writer's order.
  void SetTags(TIFF* tif, int xResolution, int yResolution, int jpegQuality) const;
  // Writes every row as strip 0; false on the first row libtiff refuses.
  bool WriteRows(TIFF* tif) const;

 private:
  int kind_ = -1;
  cv::Mat pixels_;  // blue-green-red for a colour page, else grey
};

}  // namespace mvcam
