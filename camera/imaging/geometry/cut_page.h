// The automatic cut page: the page outline cut out upright with the slot's
// cut margin.
#pragma once

#include <opencv2/core/mat.hpp>

namespace mvcam {

// Finds the outline of `source` (the five search arguments go to
// FindDocumentOutline unchanged), cuts it out upright and applies `margin`:
// a positive margin removes that many pixels on each side, a negative one
// adds them from the surrounding frame (white beyond its edge). False, with
// `result` untouched, when no outline is found. True with `result` untouched
// when the margin leaves nothing to keep.
bool CutPageAuto(cv::Mat& result, int margin, int medianAperture, int gradientAperture,
                 float scale, float minAreaFraction, const cv::Mat& source,
                 double thresholdFactor);

}  // namespace mvcam
