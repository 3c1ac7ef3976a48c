// One pass of the barcode library over a picture.
#pragma once

#include <opencv2/core/mat.hpp>

#include <string>
#include <vector>

namespace mvcam {

struct ScanOutcome {
  bool started = false;  // the library's decoding processor came up
  int symbols = 0;       // symbols the library read, partial ones excluded
};

// Appends, for each symbol read, its type name and its text (SymbolText).
// Three- and four-channel pictures are turned grey with the blue-green-red
// weights first. A structured-append QR group that misses a code is
// reported as one QR code whose text ends where the first gap is.
ScanOutcome ZbarScan(const cv::Mat& picture, std::vector<std::string>& results);

}  // namespace mvcam
