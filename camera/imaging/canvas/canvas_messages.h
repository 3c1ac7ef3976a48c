// Private window messages of the preview canvas and the records they carry.
#pragma once

#include <w32/user.h>

namespace mvcam {

// Asks the canvas's frame provider for a frame and shows it.
constexpr UINT kCanvasPullFrame = WM_USER + 100;  // 1124
// Posted to the canvas's parent on a double click (wParam 0, lParam 0).
constexpr UINT kCanvasDoubleClick = WM_USER + 102;  // 1126
// lParam: a w32::Image (24-bit frame) to draw the sub-image box picture and
// the watermark into. 1 for a null or empty image, else 0.
constexpr UINT kCanvasDrawObjects = WM_USER + 106;  // 1130
// wParam: a cv::Mat to show (lParam 0), or packed 24-bit BGR rows for the
// sub-image box (lParam: width in the low word, height in the high word).
constexpr UINT kCanvasFrameOrSubImage = WM_USER + 110;  // 1134

// The crop rectangle as the display hands it over: picture coordinates
// and whether resizing keeps the width-to-height ratio.
struct CropRectRecord {
  int left;
  int top;
  int right;
  int bottom;
  BYTE keepAspect;
};

}  // namespace mvcam
