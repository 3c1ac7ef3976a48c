// What a slot's preview display shows, read as a caller of the library can
// read it: through the display window's private messages.
#pragma once

#include <w32/testing/ui.h>
#include <w32/user.h>

#include <opencv2/core.hpp>

namespace mvcam_test {

// Copies the display's newest frame (wParam 2) or sub-image (3) into the
// cv::Mat at lParam.
constexpr UINT kDisplayReadFrames = WM_USER + 106;
// Reads one of the display's objects (wParam 0 the crop box, 1 the
// sub-image box) into the RECT at lParam; 0 when it is there.
constexpr UINT kDisplayGetObject = WM_USER + 109;

// The display's newest frame; empty without a display or a frame.
inline cv::Mat NewestFrame(HWND display) {
  cv::Mat frame;
  if (display) SendMessageW(display, kDisplayReadFrames, 2, reinterpret_cast<LPARAM>(&frame));
  return frame;
}

// Waits, handling this thread's messages, for a frame of the size.
inline bool FrameOfSize(HWND display, int width, int height) {
  return w32::testing::PumpUntil(
      [&] {
        cv::Mat f = NewestFrame(display);
        return f.cols == width && f.rows == height;
      },
      5000);
}

}  // namespace mvcam_test
