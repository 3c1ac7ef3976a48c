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

}  // namespace mvcam
