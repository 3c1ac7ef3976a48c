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

// What M_RecognizeBarcode does with a picture: the picture as it is, then
// its FlattenBackground(filterBase, offset) copy, the second only when the
// first read nothing. A large picture (a camera frame of several
// megapixels) is first read at half size, where the symbols of a page
// photographed whole are still large enough; only when that reads nothing
// are the two full-size reads made, side by side on two threads (the
// flattened copy is made meanwhile on the second). So a frame with symbols
// costs about a quarter of a full-size read, and one without about one
// full-size read more.
bool RecognizeBarcodesInSteps(std::vector<std::string>& results, const cv::Mat& picture,
                              int filterBase, int offset);

// Pictures of at least this many pixels get the half-size look first.
constexpr long long kLargeBarcodePicture = 2000000;

}  // namespace mvcam
