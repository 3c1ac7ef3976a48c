// One pass of the barcode library over a picture.
#pragma once

#include <opencv2/core/mat.hpp>

#include "imaging/barcode/linear_readings.h"

#include <string>
#include <vector>

namespace mvcam {

struct ScanOutcome {
  bool started = false;  // the library's decoding processor came up
  int symbols = 0;       // readings handed out (never one with an empty text)
};

// Appends, for each symbol read, its type name and its text (SymbolText).
// Three- and four-channel pictures are turned grey with the blue-green-red
// weights first. A whole structured-append QR group is one QR code with the
// joined message; a group that misses a code gives each part it holds as a
// QR code of its own text. Several readings of one linear symbol come best
// first (PutBestLinearReadingsFirst).
// `density` > 1 scans only every density-th row and column (the library's
// scan density): a quicker look that still crosses every symbol larger
// than a few scan lines.
ScanOutcome ZbarScan(const cv::Mat& picture, std::vector<std::string>& results, int density = 1);

// The same readings with the places the library found them at, in the
// picture's pixels.
ScanOutcome ZbarReadings(const cv::Mat& picture, std::vector<SymbolReading>& readings, int density = 1);

}  // namespace mvcam
