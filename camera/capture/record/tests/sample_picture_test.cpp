// Where a picture lands in a recording frame and how its pixels are
// written in each sample layout.
#include "capture/record/sample_picture.h"
#include "record_test_util.h"

namespace {

using recordtest::SolidImage;

TEST(RecordingPlacement, KeepsTheAspectRatioCentred) {
  struct {
    int width, height, pictureWidth, pictureHeight;
    RECT expected;
  } cases[] = {
      {640, 480, 640, 480, {0, 0, 640, 480}},
      {640, 480, 320, 240, {0, 0, 640, 480}},
      {640, 480, 480, 480, {80, 0, 560, 480}},   // square: bars left and right
      {640, 480, 1280, 480, {0, 120, 640, 360}},  // wide: bars above and below
      {641, 480, 480, 480, {80, 0, 560, 480}},    // width / 2 in whole pixels
      {100, 100, 3, 1, {0, 33, 100, 66}},         // cut, not rounded
  };
  for (const auto& c : cases) {
    RECT r = mvcam::RecordingPlacement(c.width, c.height, c.pictureWidth, c.pictureHeight);
    EXPECT_EQ(r.left, c.expected.left) << c.pictureWidth << "x" << c.pictureHeight;
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
  }
}

VIDEOINFO Header(int width, int height, WORD bits, DWORD compression = BI_RGB,
                 DWORD red = 0, DWORD green = 0, DWORD blue = 0) {
  VIDEOINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = bits;
  info.bmiHeader.biCompression = compression;
  info.dwBitMasks[0] = red;
  info.dwBitMasks[1] = green;
  info.dwBitMasks[2] = blue;
  return info;
}

// A 4 x 2 red picture in a 4 x 4 frame: the middle two rows red, the
// top and bottom rows black; the sample stores the bottom row first.
TEST(DrawPictureIntoSample, WritesEveryLayoutBottomUp) {
  w32::Image picture = SolidImage(4, 2, 255, 0, 0);
  struct {
    WORD bits;
    DWORD compression, red, green, blue;
    std::vector<BYTE> redPixel;
  } cases[] = {
      {32, BI_RGB, 0, 0, 0, {0, 0, 255, 0}},
      {24, BI_RGB, 0, 0, 0, {0, 0, 255}},
      {16, BI_BITFIELDS, 0xF800, 0x07E0, 0x001F, {0x00, 0xF8}},
      {16, BI_BITFIELDS, 0x7C00, 0x03E0, 0x001F, {0x00, 0x7C}},
      {8, BI_RGB, 0, 0, 0, {76}},  // the grey level of red
  };
  for (const auto& c : cases) {
    VIDEOINFO info = Header(4, 4, c.bits, c.compression, c.red, c.green, c.blue);
    size_t stride = WIDTHBYTES(4u * c.bits);
    std::vector<BYTE> sample(stride * 4, 0xAA);
    ASSERT_TRUE(mvcam::DrawPictureIntoSample(picture, *reinterpret_cast<VIDEOINFOHEADER*>(&info),
                                             sizeof info, sample.data(), sample.size()));
    size_t pixel = c.redPixel.size();
    for (int storedRow = 0; storedRow < 4; ++storedRow) {
      bool red = storedRow == 1 || storedRow == 2;
      const BYTE* p = sample.data() + stride * storedRow + pixel * 3;  // last pixel of the row
      for (size_t i = 0; i < pixel; ++i)
        EXPECT_EQ(p[i], red ? c.redPixel[i] : 0) << c.bits << " bits, row " << storedRow;
    }
  }
}

TEST(DrawPictureIntoSample, RefusesWhatItCannotWrite) {
  w32::Image picture = SolidImage(4, 4, 1, 2, 3);
  VIDEOINFO info = Header(4, 4, 32);
  std::vector<BYTE> sample(64, 0xAA);
  auto* header = reinterpret_cast<VIDEOINFOHEADER*>(&info);
  EXPECT_FALSE(mvcam::DrawPictureIntoSample(w32::Image(), *header, sizeof info, sample.data(), 64));
  EXPECT_FALSE(mvcam::DrawPictureIntoSample(picture, *header, sizeof info, sample.data(), 63));
  info.bmiHeader.biBitCount = 12;
  EXPECT_FALSE(mvcam::DrawPictureIntoSample(picture, *header, sizeof info, sample.data(), 64));
  EXPECT_EQ(sample[0], 0xAA);
}

}  // namespace
