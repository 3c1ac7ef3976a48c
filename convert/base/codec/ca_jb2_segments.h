// The walk over a JBIG2 file's segments (ITU-T T.88 file format, with the
// file header) that runs before jbig2dec sees a byte: the file must hold
// every segment it announces up to the end of its first page, and the page,
// its regions and the work they ask for must stay within the decode
// ceiling. jbig2dec then gets only that prefix.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/codec/ca_decode_limits.h"

struct CA_Jb2Plan {
  // Bytes to hand to the decoder: through the first end-of-page segment.
  size_t feed = 0;
  // Pixels the page and its regions cover, and the other work counted in
  // pixels (pattern bitmaps, halftone cells, symbols and instances).
  int64_t work = 0;
};

// Work a JBIG2 decode may do, in pixels: two pages at the pixel ceiling,
// such as a full page and one region as large.
constexpr int64_t kCaJb2MaxWork = 2 * kCaDecodeMaxPixels;

// False for a file that ends before its first page does, is not a JBIG2
// file, or asks for more than the ceiling; otherwise fills the plan.
bool CA_PlanJbig2(const uint8_t* bytes, size_t size, CA_Jb2Plan* plan);
