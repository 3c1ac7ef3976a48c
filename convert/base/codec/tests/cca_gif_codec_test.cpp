/*
 * Checks GIF reading: interlacing, transparency, the logical screen and the error texts on stderr.
 * A Python script has Pillow write one 20 x 20 picture in several ways, then overwrites the screen
 * size in copies so that image and screen disagree. Code 2 asks for the GIF decoder; no encoder
 * exists behind that code.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "codec_test_util.h"

using codec_test::ReadFile;

namespace {

// Pillow writes the pictures; the screen fields of some are then patched
// so the image lies inside a larger screen or outside a smaller one.
const char kFixtures[] = R"(
import struct, sys
from PIL import Image
d = sys.argv[1]
im = Image.new("P", (20, 20))
im.putpalette([0, 0, 0, 255, 0, 0, 0, 255, 0, 10, 20, 30] + [0] * 756)
im.putdata([(x + 2 * y) % 4 for y in range(20) for x in range(20)])
im.save(d + "/plain.gif", interlace=0)
im.save(d + "/interlaced.gif", interlace=1)
im.save(d + "/transparent.gif", transparency=0, background=0)
def patch(src, dst, w, h):
    b = bytearray(open(d + "/" + src, "rb").read())
    b[6:10] = struct.pack("<HH", w, h)
    open(d + "/" + dst, "wb").write(bytes(b))
patch("transparent.gif", "wide.gif", 30, 25)
patch("plain.gif", "outside.gif", 10, 10)
patch("plain.gif", "zero.gif", 0, 10)
# 1 x 1 without any colour map: codes clear, 0, end of 3 bits each
open(d + "/nomap.gif", "wb").write(b"GIF89a\1\0\1\0\0\0\0" + b"\x2c\0\0\0\0\1\0\1\0\0" + b"\2\2\x44\1\0\x3b")
print("ok")
)";

using GifCodec = codec_test::FixtureTest<kFixtures>;

TEST_F(GifCodec, InterlacedEqualsPlain) {
  auto plain = Decode(ReadFile(Path("plain.gif")));
  auto interlaced = Decode(ReadFile(Path("interlaced.gif")));
  ASSERT_NE(nullptr, plain);
  ASSERT_NE(nullptr, interlaced);
  // Differing files show that the interlace option took effect; otherwise the pixel comparison
  // would prove nothing.
  ASSERT_NE(ReadFile(Path("plain.gif")), ReadFile(Path("interlaced.gif")));
  EXPECT_EQ(7, plain->GetFormat());
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(plain->GetPixel(x, y), interlaced->GetPixel(x, y)) << x << "," << y;
  const uint32_t colours[4] = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0A141E};
  // Indices follow (x + 2y) % 4: (1, 0) gives 1, which is red, and (1, 1) gives 3, the colour 10,
  // 20, 30.
  EXPECT_EQ(colours[1], plain->GetPixel(1, 0));
  EXPECT_EQ(colours[3], plain->GetPixel(1, 1));
}

TEST_F(GifCodec, TransparentIndexCoversTheBackground) {
  auto dib = Decode(ReadFile(Path("wide.gif")));
  ASSERT_NE(nullptr, dib);
  ASSERT_EQ(30, dib->GetWidth());
  ASSERT_EQ(25, dib->GetHeight());
  // Index 0 is transparent: (2, 1) has (2 + 2) % 4 = 0 and alpha 0, while (19, 19) has 57 % 4 = 1
  // and alpha 255. (25, 3) and (5, 22) lie right of and below the image, where the larger screen
  // shows the background, also index 0.
  struct Case {
    int x, y;
    uint32_t alpha;
  } cases[] = {{0, 0, 0}, {1, 0, 255}, {2, 1, 0}, {25, 3, 0}, {5, 22, 0}, {19, 19, 255}};
  for (const Case& c : cases) EXPECT_EQ(c.alpha, dib->GetPixel(c.x, c.y) >> 24) << c.x << "," << c.y;
}

TEST_F(GifCodec, Failures) {
  struct Case {
    const char* file;
    const char* message;
  } cases[] = {
      {"nomap.gif", "Gif Image does not have a colormap\n"},
      {"outside.gif", "Image 1 is not confined to screen dimension, aborted.\n"},
      {"zero.gif", "\nGIF-LIB: invalid image size\n"},
  };
  for (const Case& c : cases) {
    // Googletest allows one stderr capture at a time, so this has to be ended by GetCapturedStderr
    // before the next one begins.
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, Decode(ReadFile(Path(c.file)), 2)) << c.file;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find(c.message)) << c.file << ": " << err;
  }
  testing::internal::CaptureStderr();
  // The stream ends one byte into the screen descriptor.
  EXPECT_EQ(nullptr, Decode("GIF89a\1", 2));
  EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("GIF-LIB error: "));
}

TEST_F(GifCodec, ScreenSizeAndSniffing) {
  Loaded l = Load(ReadFile(Path("wide.gif")), 2);
  ASSERT_EQ(1, l.loaded);
  // The size is that of the screen, not of the 20 x 20 image, and is known before decoding.
  EXPECT_EQ(30, l.decoder->GetWidth());
  EXPECT_EQ(25, l.decoder->GetHeight());
  // Starting from 1 shows that GetResolution writes zeros and does not leave its arguments alone.
  int x = 1, y = 1;
  l.decoder->GetResolution(&x, &y);
  EXPECT_EQ(0, x + y);
  EXPECT_EQ(nullptr, std::unique_ptr<ICA_ImageEncoder>(Module()->CreateImageEncoder(2)));
}

}  // namespace
