// Two-level pictures for barcodes on unevenly lit pages: each pixel is
// compared with the page background around it instead of one global level.
#pragma once

#include <opencv2/core/mat.hpp>

namespace mvcam {

// Grey copy of `picture` (blue-green-red weights) where a pixel is 255 when
// it is brighter than the local background minus `offset`, else 0. The
// background is a median over a tenth-size copy with the aperture
// ((4 x filterBase + 1) / 20) x 2 + 1 (53 for 131), scaled back up.
cv::Mat FlattenBackground(const cv::Mat& picture, int filterBase, int offset);

}  // namespace mvcam
