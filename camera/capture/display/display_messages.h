// The private window messages of the preview displays and the records they
// carry. Every change to the canvas and every read of the kept frames goes
// to the display window as one of these, so that it runs on the thread
// that owns the canvas.
#pragma once

#include <w32/user.h>

#include "capture/display/deferred_frame.h"

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include <vector>

namespace mvcam {

// lParam: the sub-image frame (mvcam::CBGR24Data) from the drawing worker.
constexpr UINT kDisplaySubImageFrame = WM_USER + 100;  // 1124
// Posted on to the caller's window on a double click (wParam 0, lParam 0).
constexpr UINT kDisplayDoubleClick = WM_USER + 102;  // 1126
// Creates or places an object; wParam names it (kDisplayObject...).
constexpr UINT kDisplayAddObject = WM_USER + 104;  // 1128
constexpr UINT kDisplayRemoveObject = WM_USER + 105;  // 1129
// Reads the kept frames; wParam says what (kDisplayRead...).
constexpr UINT kDisplayReadFrames = WM_USER + 106;  // 1130
// lParam: the DisplayFrame of the drawing worker.
constexpr UINT kDisplayNewFrame = WM_USER + 107;  // 1131
// Margins, rotation and zoom; wParam says which (kDisplayView...).
constexpr UINT kDisplaySetView = WM_USER + 108;  // 1132
// Fills an object's record; wParam names the object. 0 when it exists.
constexpr UINT kDisplayGetObject = WM_USER + 109;  // 1133
// Empties the outline list (outline mode switched off).
constexpr UINT kDisplayClearOutlines = WM_USER + 111;  // 1135
// wParam: a cv::Mat overlay, lParam: the raster-operation code.
constexpr UINT kDisplayOverlay = WM_USER + 200;  // 1224
// lParam: 0 switches the mouse-wheel zoom off, anything else on.
constexpr UINT kDisplayWheelZoom = WM_USER + 201;  // 1225

// wParam of 1128, 1129 and 1133.
constexpr WPARAM kDisplayObjectCropBox = 0;
constexpr WPARAM kDisplayObjectSubImageBox = 1;
constexpr WPARAM kDisplayObjectWaterMark = 2;

// wParam of 1130.
constexpr WPARAM kDisplayReadFrame = 2;
constexpr WPARAM kDisplayReadSubFrame = 3;
constexpr WPARAM kDisplayReadCutImages = 4;
constexpr WPARAM kDisplayReadComposed = 5;
// The newest frame itself, not a copy (lParam: cv::Mat*), and its size
// alone (lParam: cv::Size*).
constexpr WPARAM kDisplayReadSharedFrame = 6;
constexpr WPARAM kDisplayReadFrameSize = 7;

// wParam of 1132.
constexpr WPARAM kDisplayViewMargins = 0;
constexpr WPARAM kDisplayViewAngle = 1;
constexpr WPARAM kDisplayViewZoom = 6;

// What the drawing worker hands to the window with 1131. It belongs to the
// worker and lives only for the send; the window keeps its own references.
struct DisplayFrame {
  cv::Mat newestFrame;   // after margins and rotation, without drawings
  cv::Mat shownPicture;  // with the outlines drawn
  std::vector<cv::RotatedRect> outlines;
  // A frame decoded reduced: the newest frame is empty and waits here to
  // be decoded whole when asked for; the shown picture is reduced, and
  // `frameSize` is the size of the frame it shows.
  DeferredFrame deferred;
  cv::Size frameSize;
  // The display angle the frame was turned by; the window turns it on
  // when the angle changed while it was on its way.
  int turn = 0;
};

// lParam of 1132 with kDisplayViewMargins.
struct DisplayMargins {
  int left;
  int top;
  int right;
  int bottom;
};

}  // namespace mvcam
