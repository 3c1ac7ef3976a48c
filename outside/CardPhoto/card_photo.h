// The compressed photo of a resident ID card, in this kit's own format,
// shared by the photo decoder stand-ins (UnPack, and later wltrs and
// IDCard) and by the card simulators, which encode with it.
//
// A photo block is 1024 bytes: a header in bytes 0-9 and the picture in
// bytes 10-1023. One reader over HID drops the first 10 bytes, so the
// picture decodes from bytes 10-1023 alone; the header only confirms it.
//
//   header   0-1 'P' 'H', 2 version (1), 3 cell size (3), 4-5 width (102),
//            6-7 height (126), 8-9 sum of payload bytes (16-bit, LE)
//   payload  48 bytes: a palette of 16 RGB colours; then 34 x 42 cells of
//            3 x 3 pixels, four bits each (palette index, high nibble
//            first, rows top to bottom); the rest zero
//
// The decoded picture is 102 x 126 pixels, 24 bits, handed out as the
// 38862-byte bitmap file image the readers expect.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace card_photo {

constexpr int kWidth = 102;
constexpr int kHeight = 126;
constexpr size_t kBlockSize = 1024;
constexpr size_t kHeaderSize = 10;
constexpr size_t kPayloadSize = kBlockSize - kHeaderSize;
constexpr size_t kBitmapFileSize = 38862;

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
// kWidth x kHeight pixels, top row first.
using Picture = std::vector<Rgb>;
using Block = std::array<uint8_t, kBlockSize>;

// A picture of 3 x 3 cells in at most 16 colours encodes without loss;
// other pictures are averaged per cell and reduced to 16 colours.
Block Encode(const Picture& picture);
// The picture of a payload (bytes 10-1023 of a block); false when it is
// shorter than the palette and cells.
bool DecodePayload(const uint8_t* payload, size_t size, Picture* out);
// The picture of a whole block; false when its header is not this format's
// or its sum does not match.
bool DecodeBlock(const uint8_t* block, Picture* out);

// The 38862-byte bitmap file image of a picture (bottom-up rows of 306
// bytes padded to 308, BGR).
std::vector<uint8_t> ToBitmapFile(const Picture& picture);
// A 24-bit 102 x 126 bitmap file image back into a picture.
bool FromBitmapFile(const uint8_t* data, size_t size, Picture* out);

// A smooth picture that differs by seed, for simulators and tests.
Picture SamplePicture(int seed);

}  // namespace card_photo
