// The display's frames as pictures for capture and recording: the newest
// frame composed with the canvas's objects, and the cut images.
#pragma once

#include "capture/display/display_core.h"

#include <w32/imaging.h>

#include <opencv2/core/mat.hpp>

#include <vector>

namespace mvcam {

class CObjectContainer;

// `image` becomes a 24-bit picture of the newest frame's size (rows stored
// bottom-up) holding the newest frame, with the sub-image box picture and
// the watermark drawn in by `canvas` (none without one). The crop box is
// never drawn. 1 without a newest frame (the image is left alone), else 0.
LRESULT ComposeNewestFrame(const DisplayCore& core, CObjectContainer* canvas, w32::Image* image);

// Appends the cut images of the composed frame: one per outline in
// outline mode, else the crop box's part (nothing when the box lies wholly
// outside the frame), else the whole composed frame. 1 without a newest
// frame (nothing appended), else 0.
LRESULT AppendCutImages(const DisplayCore& core, CObjectContainer* canvas,
                        std::vector<cv::Mat>* images);

// Row by row, top row first, channels x width bytes a row. The matrix goes
// into the image only when it has three channels.
bool CopyMatToImage(const cv::Mat& matrix, w32::Image* image);
cv::Mat CopyImageToMat(const w32::Image& image);

}  // namespace mvcam
