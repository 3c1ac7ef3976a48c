// The pictures a virtual camera films: files read once and kept, scaled to
// the size a stream asks for, and the built-in test pattern.
#pragma once

#include "capture/virtual/camera_description.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace w32 {
namespace capture {
namespace virtualcam {

// Rows top-down, 3 bytes a pixel in blue, green, red order, no padding.
struct BgrPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;

  uint8_t* row(int y) { return pixels.data() + static_cast<size_t>(y) * width * 3; }
  const uint8_t* row(int y) const { return pixels.data() + static_cast<size_t>(y) * width * 3; }
};

// JPEG, PNG, BMP and PPM files; null when the file cannot be read. A file
// is decoded once per process (again when it changed).
std::shared_ptr<const BgrPicture> LoadPicture(const std::string& path);

// Bilinear scaling. kContain keeps the aspect ratio and centres the
// picture on a dark desk; kStretch fills the frame.
BgrPicture ScalePicture(const BgrPicture& source, int width, int height, PictureFit fit);

// Eight colour bars over a grey ramp; kMoving adds a white square that
// moves with `frame`.
BgrPicture RenderPattern(int width, int height, Pattern pattern, int64_t frame);

// Adds `offset` to every channel, clamped (the brightness control).
void ShiftBrightness(BgrPicture* picture, int offset);

}  // namespace virtualcam
}  // namespace capture
}  // namespace w32
