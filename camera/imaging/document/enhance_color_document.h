// Evens out the lighting of a photographed page: the paper becomes
// uniformly white while the print keeps its contrast.
#pragma once

#include <opencv2/core.hpp>

namespace mvcam {

// Pages whose paper is darker than this on average are refused.
constexpr double kMinPaperBrightness = 90.0;

// Works on the brightness (HSV value) plane of a blue-green-red or grey
// 8-bit source. `destination` is made to share the source's pixels first,
// so the result is also written into the source's buffer: pass a working
// copy. True with the enhanced picture in `destination`; false, with the
// source unchanged, for an empty source, one under 10 pixels on a side or
// too flat for a profile row, any other kind of picture, or a page whose
// paper is too dark.
bool EnhanceColorDocument(const cv::Mat& source, cv::Mat& destination);

}  // namespace mvcam
