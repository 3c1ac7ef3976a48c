// The watermark record that the display, the canvas and the watermark
// object pass among themselves.
#pragma once

#include <w32/types.h>

#include <string>

using COLORREF = DWORD;

namespace mvcam {

// What a watermark shows.
enum WaterMarkKind : int {
  kWaterMarkText = 0,       // the text
  kWaterMarkPicture = 1,    // a picture whose file path is the text
  kWaterMarkTime = 2,       // the local time stamp
  kWaterMarkTimeText = 3,   // the time stamp, two spaces and the text
};

// Copying, assigning and destroying a record copy, assign and release all
// its fields, the text included (the record's value semantics stand for
// CopyWaterMarkInfo, AssignWaterMarkInfo and ReleaseWaterMarkInfo).
struct WaterMarkInfo {
  COLORREF colour = 0;     // of a text watermark (0x00BBGGRR)
  int kind = kWaterMarkText;
  // Only the centre ((left + right) / 2, (top + bottom) / 2) places the
  // watermark; read back, the watermark's current bounding rectangle.
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  std::wstring text;       // or the picture path for kind 1
  int transparency = 0;    // percent: 0 opaque, 100 invisible; clamped
  int fontHeight = 0;      // as CreateFontW's height
  float angle = 0;         // radians, positive clockwise on screen
};

}  // namespace mvcam
