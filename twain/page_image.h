// One scanned page held whole, so that it can be written in the format its
// file name says whatever the transfer delivered: top-down rows packed
// without padding, in TWAIN's sense (1 bit: 0 is black; 8 bits: grey;
// 24 bits: R, G, B), and the page's resolution.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora {

struct PageImage {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;  // 1, 8 or 24
  uint32_t xDpi = 0;
  uint32_t yDpi = 0;
  std::vector<uint8_t> rows;

  size_t BytesPerRow() const { return (static_cast<size_t>(width) * bitsPerPixel + 7) / 8; }
  const uint8_t* Row(int32_t y) const { return rows.data() + static_cast<size_t>(y) * BytesPerRow(); }
  uint8_t* Row(int32_t y) { return rows.data() + static_cast<size_t>(y) * BytesPerRow(); }
};

// The largest page kept whole in memory: 2 GiB of rows.
constexpr uint64_t kMaxPageBytes = uint64_t{1} << 31;

// Sizes `page` for `width` x `height` pixels of `bitsPerPixel` (1, 8 or
// 24), rows zeroed. False for another depth, an empty page, or one larger
// than kMaxPageBytes or than memory allows.
bool AllocatePage(int32_t width, int32_t height, int32_t bitsPerPixel, PageImage* page);

}  // namespace velmora
