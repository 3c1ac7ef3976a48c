// The steps of a capture, in the order the pipeline runs them. Each takes
// the current picture and the settings copied when the capture began,
// writes the picture for the next step into `result` and answers 0 or the
// code that ends the capture. The input picture is never changed.
#pragma once

#include <w32/types.h>

#include <opencv2/core.hpp>

#include "api/pipeline/capture_holder.h"
#include "api/settings/device_settings.h"

namespace mvcam {

// The page found in a colour picture, straightened. 806 for a colour mode
// other than 0 (the picture passes on), 807 when no page is found.
int PerspectiveStep(const cv::Mat& picture, const DeviceSettings& settings, cv::Mat& result);

// By cut-page type: 0 nothing; 1 the page outline cut upright with the
// cut margin (the picture passes on when none is found); 2 the display's
// crop box; 3 and 4 a square half as large again as the crop box, centred
// on it. 500 for another type, -6 for an empty result.
int CutPageStep(const cv::Mat& picture, CaptureHolder& holder, const DeviceSettings& settings, cv::Mat& result);

// The rectangle of cut-page types 3 and 4 for a crop box, clipped to the
// picture at its right and bottom edges and moved inside at its left and
// top.
cv::Rect FaceSquare(const RECT& box, cv::Size picture);

// Scales the picture from the source's capture size to the slot's size
// when both factors lie beyond 0.1 % in the same direction; the factors
// are swapped for an upright (not landscape) frame. Nothing happens while
// either size is unknown. -6 for an empty result.
int ResizeStep(const cv::Mat& picture, CaptureHolder& holder, const DeviceSettings& settings, bool landscape,
               cv::Mat& result);

// By colour mode: 1 grey; 2 black-and-white document (binarised, specks
// and black borders removed); anything else passes on. -6 for an empty
// result.
int ColorModeStep(const cv::Mat& picture, const DeviceSettings& settings, cv::Mat& result);

// Colour enhancement of the page: 804 for a colour mode other than 0, 809
// when the enhancement fails, -6 for an empty picture.
int EnhanceStep(const cv::Mat& picture, const DeviceSettings& settings, cv::Mat& result);

}  // namespace mvcam
