// The preview of camera types 1, 3 and 4 in control 207: the arithmetic of
// the 30 ms timer's fit and of the crop rectangle dragged over the frame.
// The handlers themselves are members of CMyVideo (video_preview.cpp).
#pragma once

#include <w32/types.h>

namespace velmora {

// Where a W x H frame goes in a cw x ch control, keeping its aspect ratio,
// and the stretch mode to paint it with. All zero when any size is empty.
struct PreviewFit {
  int x = 0, y = 0, width = 0, height = 0;
  int mode = 0;  // COLORONCOLOR when enlarged both ways, else HALFTONE
};
PreviewFit FitFrame(int frameWidth, int frameHeight, int controlWidth, int controlHeight);

// The rectangle spanned by two points (smaller coordinates left and top).
RECT SpanRect(POINT a, POINT b);

// The crop rectangle in frame pixels: `crop` and `image` are client pixels
// of control 207, the frame is W x H. False (nothing to apply) when the
// image rectangle is empty.
struct FrameCrop {
  int x = 0, y = 0, width = 0, height = 0;
};
bool ScaleCropToFrame(const RECT& crop, const RECT& image, int frameWidth, int frameHeight,
                      FrameCrop* out);

}  // namespace velmora
