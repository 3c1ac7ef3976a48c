// How to read the pictures of a video input: the pixel layout of its
// connection type, its size, row order and step, and the colour table of
// 8-bit pictures.
#pragma once

#include <w32/capture/media_type.h>

#include <cstdint>
#include <vector>

namespace w32 {
namespace capture {

struct VideoInputFormat {
  int pixelFormat = -1;  // an AVPixelFormat
  int width = 0;
  int height = 0;
  bool bottomUp = false;
  int stride = 0;        // bytes of one stored row
  size_t imageBytes = 0;
  std::vector<uint32_t> palette;  // 256 ARGB entries for 8-bit pictures

  // False for a type the writer cannot read: RGB8, RGB555, RGB565, RGB24,
  // RGB32 and YUY2 with a VIDEOINFOHEADER of positive width.
  static bool FromMediaType(const AM_MEDIA_TYPE& type, VideoInputFormat* format);
};

}  // namespace capture
}  // namespace w32
