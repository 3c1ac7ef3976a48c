// One scanned page as the manager keeps it: top-down rows, packed without
// padding, in TWAIN's sense (1-bit: 0 is black; colour: R, G, B).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace twaindsm {

struct Page {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 8;  // 1, 8 or 24
  double dpi = 100;
  std::vector<uint8_t> pixels;

  int BytesPerRow() const { return (width * bitsPerPixel + 7) / 8; }
  const uint8_t* Row(int y) const { return pixels.data() + static_cast<size_t>(y) * BytesPerRow(); }
};

}  // namespace twaindsm
