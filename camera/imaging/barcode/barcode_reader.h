// Barcodes and QR codes in a captured picture.
#pragma once

#include <opencv2/core/mat.hpp>

#include <string>
#include <vector>

namespace mvcam {

// Empties `results`, then reads the picture as it is (`asIs`) or, for pages
// under uneven light, its FlattenBackground(filterBase, offset) copy; the
// capture API passes 131 and 30 and tries as-is first. `results` receives
// the type name and the text of each symbol, in pairs, in the order the
// barcode library reports them. True when at least one symbol was read.
bool RecognizeBarcodes(std::vector<std::string>& results, const cv::Mat& picture,
                       int filterBase, int offset, bool asIs);

class BarcodePicture;

// What M_RecognizeBarcode does with a picture: the picture as it is, then
// its FlattenBackground(filterBase, offset) copy, the second only when the
// first read nothing. A large picture (a camera frame of several
// megapixels) is looked at in quicker steps, the second only when the
// first read nothing:
//   1. at half size, every second row and column scanned: the symbols of a
//      page photographed whole are still large enough there;
//   2. the whole picture as it is and its flattened copy, side by side on
//      two threads, every third row and column scanned: a symbol too fine
//      for half size still crosses several scan lines. The picture's own
//      reading wins when both read something.
// A symbol whose modules are under about three pixels, sharper than a
// camera draws them, can be missed by both. A frame with symbols costs
// about a fifth of one full read and scan of the whole frame, one without
// about a half.
bool RecognizeBarcodesInSteps(std::vector<std::string>& results, BarcodePicture& picture, int filterBase,
                              int offset);
bool RecognizeBarcodesInSteps(std::vector<std::string>& results, const cv::Mat& picture,
                              int filterBase, int offset);

// Pictures of at least this many pixels get the half-size look first.
constexpr long long kLargeBarcodePicture = 2000000;

}  // namespace mvcam
