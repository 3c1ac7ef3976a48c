// The live page outline the display draws on preview frames: the document
// outline (or the separate document regions) found in the frame, drawn
// into the frame's own buffer as 9-pixel lines.
#pragma once

#include "capture/handoff/bgr24_data.h"

#include <opencv2/core/types.hpp>

#include <vector>

namespace mvcam {

// The first threshold of the outline search: 0.2, or 0.1 for frames larger
// than 2592 x 1944 pixels.
float FirstOutlineThreshold(int width, int height);

// Finds the outline and draws it in `colour`; when nothing is found the
// whole frame is the outline (its border is drawn). The rectangle goes to
// `outline` too. A frame without data gives an empty rectangle.
cv::RotatedRect DrawPageOutline(CBGR24Data& frame, cv::RotatedRect* outline, float areaFraction,
                                const cv::Scalar& colour);

// The same for each separate region; the whole frame is the only region
// when none is found.
std::vector<cv::RotatedRect> DrawPageRegions(CBGR24Data& frame,
                                             std::vector<cv::RotatedRect>* regions,
                                             float areaFraction, const cv::Scalar& colour);

}  // namespace mvcam
