/*
 * Checks JPEG 2000 reading for both the JP2 container and the bare codestream. A Python script
 * makes small pictures and has opj_compress encode them without loss, so pixels can be compared
 * exactly. The tests go from plain RGB through 12-bit grey, alpha and subsampled colour to
 * refusals and header values. Code 4 asks for this codec; calls without a code also check that the
 * file is recognised from its bytes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "codec_test_util.h"

using codec_test::Near;
using codec_test::ReadFile;

namespace {

// Pictures written with Pillow and raw bytes, compressed losslessly by
// opj_compress into JP2 files and bare codestreams.
const char kFixtures[] = R"(
import os, struct, subprocess, sys
from PIL import Image
d = sys.argv[1]
def opj(src, dst, *extra):
    subprocess.run(["opj_compress", "-i", d + "/" + src, "-o", d + "/" + dst, "-n", "1"] + list(extra),
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
rgb = Image.new("RGB", (9, 7))
rgb.putdata([(x * 20, y * 30, 200) for y in range(7) for x in range(9)])
rgb.save(d + "/rgb.png")
opj("rgb.png", "rgb.jp2")
opj("rgb.png", "rgb.j2k")
opj("rgb.png", "offset.j2k", "-d", "8,0")
rgba = Image.new("RGBA", (4, 3), (250, 20, 5, 100))
rgba.save(d + "/rgba.png")
opj("rgba.png", "rgba.jp2")
Image.new("LA", (3, 2), (100, 50)).save(d + "/grey_alpha.png")
opj("grey_alpha.png", "grey_alpha.jp2")
# 12-bit grey: 4095, 2048 and 0
open(d + "/grey12.pgm", "wb").write(b"P5\n3 1\n4095\n" + struct.pack(">HHH", 4095, 2048, 0))
opj("grey12.pgm", "grey12.j2k")
# sYCC 4:2:0, 4 x 4: Y planes of 100 with Cb = Cr = 128 (grey), one chroma
# block tinted red
y = bytes([100] * 16)
cb = bytes([128, 128, 128, 128])
cr = bytes([128, 200, 128, 128])
open(d + "/sycc.raw", "wb").write(y + cb + cr)
opj("sycc.raw", "sycc.jp2", "-F", "4,4,3,8,u@1x1:2x2:2x2", "-mct", "0")
print("ok")
)";

using Jp2Codec = codec_test::FixtureTest<kFixtures>;

TEST_F(Jp2Codec, CodestreamEqualsItsJp2) {
  auto jp2 = Decode(ReadFile(Path("rgb.jp2")));
  auto j2k = Decode(ReadFile(Path("rgb.j2k")));
  ASSERT_NE(nullptr, jp2);
  ASSERT_NE(nullptr, j2k);
  EXPECT_EQ(5, jp2->GetFormat());
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) {
      ASSERT_EQ(jp2->GetPixel(x, y), j2k->GetPixel(x, y));
      // Red is 20x and green 30y, at most 160 and 180, so neither spills into the next byte; the
      // corner (8, 6) is 0xFFA0B4C8.
      ASSERT_EQ(0xFF0000C8u | uint32_t(x * 20) << 16 | uint32_t(y * 30) << 8, jp2->GetPixel(x, y)) << x << "," << y;
    }
}

TEST_F(Jp2Codec, Layouts) {
  auto grey = Decode(ReadFile(Path("grey12.j2k")), 4);
  ASSERT_NE(nullptr, grey);
  EXPECT_EQ(4, grey->GetFormat());
  // 12-bit levels are brought down to 8 bits: 4095 / 16 gives 255 with the fraction dropped, and
  // 2048 / 16 gives 128.
  const uint8_t levels[3] = {255, 128, 0};
  for (int x = 0; x < 3; ++x) EXPECT_EQ(levels[x], grey->GetScanline(0)[x]) << x;

  auto four = Decode(ReadFile(Path("rgba.jp2")));
  ASSERT_NE(nullptr, four);
  EXPECT_EQ(6, four->GetFormat());
  // Third row, fourth pixel, at 4 bytes a pixel. The bytes run blue, green, red, so the source
  // colour (250, 20, 5) reads 5, 20, 250.
  const uint8_t* p = four->GetScanline(2) + 4 * 3;
  EXPECT_EQ(5, p[0]);
  EXPECT_EQ(20, p[1]);
  EXPECT_EQ(250, p[2]);

  auto greyAlpha = Decode(ReadFile(Path("grey_alpha.jp2")));
  ASSERT_NE(nullptr, greyAlpha);
  EXPECT_EQ(7, greyAlpha->GetFormat());
  // Grey 100 (0x64) goes to the three colour channels, and alpha 50 (0x32) is kept beside them
  // without being multiplied in.
  EXPECT_EQ(0x32646464u, greyAlpha->GetPixel(2, 1));

  // One chroma sample covers 2 x 2 pixels, so the second Cr value, 200, tints x 2 to 3 at y 0 to
  // 1. That block holds (3, 1) but not (0, 0).
  auto sycc = Decode(ReadFile(Path("sycc.jp2")));
  ASSERT_NE(nullptr, sycc);
  EXPECT_EQ(5, sycc->GetFormat());
  EXPECT_EQ(0xFF646464u, sycc->GetPixel(0, 0));  // grey stays grey
  // Cr 200 at the top-right block: R = 100 + trunc(1.402 x 72) = 200,
  // G = 100 - trunc(0.714 x 72) = 49, B = 100.
  EXPECT_EQ(0xFFC83164u, sycc->GetPixel(3, 1));
}

TEST_F(Jp2Codec, Refusals) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(nullptr, Decode("not a jpeg 2000 stream at all", 4));
  EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("ERROR -> Not a valid JPEG2000 file!\n"));
  testing::internal::CaptureStderr();
  // The image area of this file starts 8 columns from the origin, and such an offset is refused
  // although the same picture without it decodes.
  EXPECT_EQ(nullptr, Decode(ReadFile(Path("offset.j2k")), 4));
  EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("[ERROR] failed to decode image\n"));
  std::string cut = ReadFile(Path("rgb.j2k"));
  cut.resize(cut.size() / 2);
  // Both output streams are captured to keep decoder messages out of the test log; the text itself
  // is thrown away.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  auto partial = Decode(cut, 4);
  testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  (void)partial;  // OpenJPEG may give what it could decode; it must not crash
}

TEST_F(Jp2Codec, SizeAndResolution) {
  Loaded l = Load(ReadFile(Path("rgb.jp2")), 4);
  ASSERT_EQ(1, l.loaded);
  // The size is available after loading, before GetBitmap has been called.
  EXPECT_EQ(9, l.decoder->GetWidth());
  EXPECT_EQ(7, l.decoder->GetHeight());
  int x = 1, y = 1;
  l.decoder->GetResolution(&x, &y);
  EXPECT_EQ(0, x + y);
  std::unique_ptr<CCA_Dib> dib(l.decoder->GetBitmap());
  ASSERT_NE(nullptr, dib);
  // Decoding must not change the answer: it is 0 x 0 before and after.
  l.decoder->GetResolution(&x, &y);
  EXPECT_EQ(0, x + y);
}

}  // namespace
