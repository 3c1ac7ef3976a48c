/*
 * Checks BMP reading and writing against files whose bytes are known exactly. A Python script
 * packs headers, palettes and pixel rows itself, and the tests decode the results and compare
 * pixels, run-length escapes, header values and refusals. Encoding is tested the other way round:
 * bitmaps made here are written out, described by Pillow and compared as text. Code 1 asks for the
 * BMP codec by number; a Decode call without a code leaves the format to be found from the bytes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "codec_test_util.h"

using codec_test::ReadFile;

namespace {

// BMP files built field by field, so each header variant is exactly as
// wanted; a Pillow-written file as an outside reference.
const char kFixtures[] = R"(
import struct, sys
from PIL import Image
d = sys.argv[1]

def bmp(name, w, h, bits, rows, comp=0, palette=b"", masks=b"", hsize=40, colors=0, raw=None, ppm=0):
    pix = raw if raw is not None else b"".join(rows)
    extra = masks if hsize == 40 else b""
    info = struct.pack("<IiiHHIIiiII", hsize, w, h, 1, bits, comp, len(pix), ppm, ppm, colors, 0)
    if hsize > 40:
        info += masks + b"\0" * (hsize - 40 - len(masks))
    off = 14 + len(info) + len(extra) + len(palette)
    head = b"BM" + struct.pack("<IHHI", off + len(pix), 0, 0, off)
    open(d + "/" + name, "wb").write(head + info + extra + palette + pix)

def pal(colours):
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in colours)

# 24-bit 2 x 2: bottom row first in the file
row = lambda a, b: bytes(a[::-1]) + bytes(b[::-1]) + b"\0\0"
bmp("rgb24.bmp", 2, 2, 24, [row((0, 0, 255), (0, 255, 0)), row((255, 0, 0), (10, 20, 30))], ppm=3780)
bmp("topdown.bmp", 2, -2, 24, [row((255, 0, 0), (10, 20, 30)), row((0, 0, 255), (0, 255, 0))])
bmp("rgb16.bmp", 2, 1, 16, [struct.pack("<HH", 0x7FFF, 0x001F)])
fields = struct.pack("<III", 0xFF0000, 0xFF00, 0xFF)
px = lambda r, g, b: struct.pack("<I", r << 16 | g << 8 | b)
bmp("fields32.bmp", 2, 2, 32, [px(0, 0, 255) + px(0, 255, 0), px(255, 0, 0) + px(10, 20, 30)], comp=3, masks=fields)
bmp("v2.bmp", 2, 2, 32, [px(0, 0, 255) + px(0, 255, 0), px(255, 0, 0) + px(10, 20, 30)], comp=3, masks=fields, hsize=52)
bmp("v3.bmp", 2, 2, 32, [px(0, 0, 255) + px(0, 255, 0), px(255, 0, 0) + px(10, 20, 30)], comp=3, masks=fields + b"\0\0\0\xff", hsize=56)
bmp("v5.bmp", 2, 2, 32, [px(0, 0, 255) + px(0, 255, 0), px(255, 0, 0) + px(10, 20, 30)], comp=3, masks=fields, hsize=124)
grey = pal([(i, i, i) for i in range(256)])
# RLE8 4 x 3: bottom row 1 1 1 1; next row 5, a delta (2, 1), then 7
rle8 = bytes([4, 1, 0, 0,  1, 5, 0, 2, 2, 1,  1, 7, 0, 0, 0, 1])
bmp("rle8.bmp", 4, 3, 8, [], comp=1, palette=grey, raw=rle8)
# RLE4 6 x 1: a run of 3 from 0x12, then an absolute run of 3 pixels
rle4 = bytes([3, 0x12, 0, 3, 0x45, 0x60, 0, 1])
bmp("rle4.bmp", 6, 1, 4, [], comp=2, palette=pal([(i * 16, 0, 0) for i in range(16)]), raw=rle4)
bmp("pal4.bmp", 3, 1, 4, [bytes([0x1F, 0x20, 0, 0])], palette=pal([(i * 16, 0, 0) for i in range(16)]))
bmp("mono.bmp", 3, 1, 1, [bytes([0xA0, 0, 0, 0])], palette=pal([(0, 0, 0), (255, 255, 255)]))
bmp("colors300.bmp", 1, 1, 8, [b"\0\0\0\0"], palette=pal([(1, 2, 3)] * 300), colors=300)
bmp("minheight.bmp", 1, -2**31, 24, [b"\0\0\0\0"])
bmp("huge.bmp", 1 << 20, 1 << 20, 24, [b"\0\0\0\0"])
bmp("planes.bmp", 1, 1, 24, [b"\0\0\0\0"], comp=1)
Image.new("RGB", (5, 3), (200, 100, 50)).save(d + "/pillow.bmp")
print("ok")
)";

using BmpCodec = codec_test::FixtureTest<kFixtures>;

// Expected values are 0xAARRGGBB with row 0 at the top, so rgb24.bmp shows its second stored row
// at y = 0, while topdown.bmp, with height -2, is stored in display order. A 5-bit channel of 31
// comes out as 31 x 8 = 248, or 0xF8, and not as 0xFF. In pal4.bmp the bytes 0x1F 0x20 give
// indices 1, 15 and 2, high nibble first, hence reds of 16, 240 and 32. In mono.bmp 0xA0 starts
// with the bits 1, 0, 1, so the second pixel is the black one.
TEST_F(BmpCodec, Pixels) {
  struct Case {
    const char* file;
    int x, y;
    uint32_t pixel;
  } cases[] = {
      {"rgb24.bmp", 0, 0, 0xFFFF0000},   {"rgb24.bmp", 1, 0, 0xFF0A141E},    {"rgb24.bmp", 0, 1, 0xFF0000FF},
      {"topdown.bmp", 0, 0, 0xFFFF0000}, {"topdown.bmp", 1, 1, 0xFF00FF00},  {"rgb16.bmp", 0, 0, 0xFFF8F8F8},
      {"rgb16.bmp", 1, 0, 0xFF0000F8},   {"fields32.bmp", 0, 0, 0xFFFF0000}, {"fields32.bmp", 1, 0, 0xFF0A141E},
      {"v2.bmp", 1, 0, 0xFF0A141E},      {"v3.bmp", 0, 1, 0xFF0000FF},       {"v5.bmp", 1, 1, 0xFF00FF00},
      {"pal4.bmp", 0, 0, 0xFF100000},    {"pal4.bmp", 1, 0, 0xFFF00000},     {"pal4.bmp", 2, 0, 0xFF200000},
      {"mono.bmp", 0, 0, 0xFFFFFFFF},    {"mono.bmp", 1, 0, 0xFF000000},     {"pillow.bmp", 4, 2, 0xFFC86432},
  };
  for (const Case& c : cases) {
    auto dib = Decode(ReadFile(Path(c.file)));
    ASSERT_NE(nullptr, dib) << c.file;
    EXPECT_EQ(c.pixel, dib->GetPixel(c.x, c.y)) << c.file << " " << c.x << "," << c.y;
  }
}

TEST_F(BmpCodec, RunLengthEscapes) {
  // RLE8: bottom row 1 1 1 1; next row 5, then a delta of (2, 1) skips to
  // column 2 of the top row, which gets 7; the skipped pixels stay 0.
  auto dib = Decode(ReadFile(Path("rle8.bmp")));
  ASSERT_NE(nullptr, dib);
  // Run-length pixels stay palette indices, one byte each, so the rows are compared as indices and
  // not as colours.
  ASSERT_EQ(4, dib->GetFormat());
  // The run of one 5 leaves the column at 1 and the delta adds 2, so the 7 lands at index 3 of the
  // top row.
  const uint8_t expected[3][4] = {{0, 0, 0, 7}, {5, 0, 0, 0}, {1, 1, 1, 1}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(expected[y][x], dib->GetScanline(y)[x]) << x << "," << y;
  auto rle4 = Decode(ReadFile(Path("rle4.bmp")));
  ASSERT_NE(nullptr, rle4);
  // A 4-bit run alternates its two nibbles, so 3 pixels of 0x12 give 1, 2, 1. The absolute run
  // 0x45 0x60 then gives 4, 5, 6, and its last nibble is padding.
  const uint8_t nibbles[6] = {1, 2, 1, 4, 5, 6};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(nibbles[x], rle4->GetScanline(0)[x]) << x;
}

TEST_F(BmpCodec, RefusedFiles) {
  // The signatures are valid, but the sizes or fields cannot be honoured. An 8-bit image can index
  // 256 colours, not 300; -2^31 has no positive counterpart in 32 bits; 2^20 x 2^20 pixels of 3
  // bytes need 3 x 2^40 bytes; planes.bmp pairs 24-bit pixels with compression 1, which is
  // run-length coding for 8-bit ones.
  for (const char* file : {"colors300.bmp", "minheight.bmp", "huge.bmp", "planes.bmp"})
    EXPECT_EQ(nullptr, Decode(ReadFile(Path(file)), 1)) << file;
  // Right signature, but fewer bytes than the 14 + 40 that the two headers need.
  EXPECT_EQ(nullptr, Decode("BMxxxxxxxxxxxxxxxxxxxxxxxx", 1));
}

TEST_F(BmpCodec, HeaderValues) {
  Loaded l = Load(ReadFile(Path("rgb24.bmp")), 1);
  ASSERT_EQ(1, l.loaded);
  int x = 0, y = 0;
  l.decoder->GetResolution(&x, &y);
  // 3780 dots per metre x 0.0254 = 96.01, reported as 96.
  EXPECT_EQ(96, x);
  Loaded top = Load(ReadFile(Path("topdown.bmp")), 1);
  ASSERT_EQ(1, top.loaded);
  // The height keeps the sign it has in the header, so a caller that sizes a buffer from it has to
  // take the absolute value.
  EXPECT_EQ(-2, top.decoder->GetHeight());
}

TEST_F(BmpCodec, EncodedFilesReadByPillow) {
  std::unique_ptr<CCA_Dib> mono(new CCA_Dib());
  // Nine pixels need a second byte in a 1-bit row, so row padding is covered too.
  ASSERT_TRUE(mono->Create(9, 2, 2));
  mono->SetPixel(3, 1, 0xFFFFFFFF);
  const std::string one = Encode(1, mono.get());
  // 14 bytes of file header, 40 of info header and two 4-byte palette entries put the pixels at
  // 62; byte 10 is the low byte of that offset. The size check guards the indexing.
  ASSERT_GE(one.size(), 62u);
  EXPECT_EQ(62, static_cast<uint8_t>(one[10]));
  codec_test::WriteFile(Path("one.bmp"), one);
  std::unique_ptr<CCA_Dib> colour(new CCA_Dib());
  ASSERT_TRUE(colour->Create(4, 3, 5));
  colour->Clear(0xFF336699);
  colour->SetPixel(1, 2, 0xFFFF0000);
  const std::string rgb = Encode(1, colour.get());
  ASSERT_GE(rgb.size(), 54u);
  // Byte 28 holds the bits per pixel: this RGB picture of two colours is written as an 8-bit
  // palette file, which is why Pillow reports mode P below.
  EXPECT_EQ(8, static_cast<uint8_t>(rgb[28]));
  codec_test::WriteFile(Path("rgb.bmp"), rgb);
  EXPECT_EQ("1 (255, 255, 255) (0, 0, 0)\nP (255, 0, 0) (51, 102, 153)\n",
            codec_test::Python(dir_, R"(
import sys
from PIL import Image
d = sys.argv[1]
a = Image.open(d + "/one.bmp").convert("RGB")
print(Image.open(d + "/one.bmp").mode, a.getpixel((3, 1)), a.getpixel((0, 0)))
b = Image.open(d + "/rgb.bmp")
print(b.mode, b.convert("RGB").getpixel((1, 2)), b.convert("RGB").getpixel((0, 0)))
)"));
  auto back = Decode(rgb);
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(0xFFFF0000u, back->GetPixel(1, 2));
}

}  // namespace
