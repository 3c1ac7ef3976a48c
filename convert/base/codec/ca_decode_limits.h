// What one decode may cost, whatever the file claims. The bounds are in
// pixels and bytes, never in time, so a result does not depend on how busy
// the machine is. They let through an A3 page at 600 dpi in colour
// (7016 x 9921 = 69.6 million pixels) with room to spare; a decode that
// reaches them takes a couple of seconds.
#pragma once

#include <cstdint>

// Pixels of one decoded image, and of one JBIG2 page or region.
constexpr int64_t kCaDecodeMaxPixels = int64_t(96) << 20;
// Any single block a decode takes: the 32-bit bitmap of kCaDecodeMaxPixels.
constexpr uint64_t kCaDecodeMaxBlock = uint64_t(kCaDecodeMaxPixels) * 4;
// libjpeg's own memory: two bytes per sample of a four-component image at
// the pixel ceiling, what progressive decoding holds besides the bitmap.
constexpr uint64_t kCaJpegMaxMemory = uint64_t(kCaDecodeMaxPixels) * 8;
// JPEG 2000 planes hold four bytes per sample: three components at the
// pixel ceiling.
constexpr int64_t kCaJp2MaxSamples = kCaDecodeMaxPixels * 3;

// True when a width x height bitmap of the format is within the pixel
// ceiling and the bitmap cap (CA_DibSizeFits).
bool CA_DecodeSizeFits(int64_t width, int64_t height, int format);

// "A header the bytes present cannot come near": false when `present`
// bytes, expanding at most `bestRatio` times (the format's best
// compression), could not fill even 1/16 of the `declared` bytes the header
// asks for. A file cut off part way keeps decoding; only a header that
// claims orders of magnitude more than its file holds is refused.
bool CA_DataCouldCover(int64_t present, int64_t bestRatio, int64_t declared);
