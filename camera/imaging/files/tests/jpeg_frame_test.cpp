// DecodeJpegFrame on good, grey, CMYK, cut-short and garbage data.
#include "imaging/files/jpeg_frame.h"

#include "imaging/files/tests/jpeg_bomb.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

namespace {

using mvcam::DecodeJpegFrame;

// Each test hands a pointer and byte count to DecodeJpegFrame and judges the cv::Mat that comes
// back, with an empty one standing for refusal. Most of the data comes from Pattern drawn in
// memory and compressed by Encode, then used whole, cut short or with a byte changed. CMYK data is
// written through libjpeg directly, and headers with chosen sizes come from JpegDeclaring. JPEG is
// lossy, so colours are compared within a margin, while sizes and channel counts must match
// exactly.
std::vector<uint8_t> Encode(const cv::Mat& picture, int quality = 90) {
  std::vector<uint8_t> bytes;
  cv::imencode(".jpg", picture, bytes, {cv::IMWRITE_JPEG_QUALITY, quality});
  return bytes;
}

// Red left half, blue right half, with texture so the scan data is most
// of the file.
cv::Mat Pattern() {
  cv::Mat picture(120, 160, CV_8UC3, cv::Scalar(0, 0, 255));
  picture(cv::Rect(80, 0, 80, 120)).setTo(cv::Scalar(255, 0, 0));
  for (int y = 60; y < 120; y += 3)
    cv::line(picture, cv::Point(0, y), cv::Point(159, 60 + (y * 7) % 60), cv::Scalar(0, 255, 0), 1);
  return picture;
}

// Both samples lie at row 20, above the green lines, which start at row 60. Column 20 is in the
// red half and column 140 in the blue half, so swapped channels would fail all four colour checks.
TEST(JpegFrameTest, ColourFramesComeBackBlueGreenRed) {
  std::vector<uint8_t> data = Encode(Pattern());
  cv::Mat picture = DecodeJpegFrame(data.data(), static_cast<unsigned long>(data.size()));
  ASSERT_EQ(picture.type(), CV_8UC3);
  ASSERT_EQ(picture.size(), cv::Size(160, 120));
  cv::Vec3b red = picture.at<cv::Vec3b>(20, 20), blue = picture.at<cv::Vec3b>(20, 140);
  EXPECT_GT(red[2], 240);
  EXPECT_LT(red[0], 15);
  EXPECT_GT(blue[0], 240);
  EXPECT_LT(blue[2], 15);
}

TEST(JpegFrameTest, GreyFramesComeBackWithOneChannel) {
  std::vector<uint8_t> data = Encode(cv::Mat(30, 50, CV_8UC1, cv::Scalar(77)));
  cv::Mat picture = DecodeJpegFrame(data.data(), static_cast<unsigned long>(data.size()));
  ASSERT_EQ(picture.type(), CV_8UC1);
  EXPECT_NEAR(picture.at<uint8_t>(15, 25), 77, 2);
}

TEST(JpegFrameTest, CmykGivesAnEmptyPicture) {
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  // With a null buffer and zero size, libjpeg allocates the output itself. Both variables hold
  // their final values only after jpeg_finish_compress, and destroying cinfo does not release the
  // buffer, hence the std::free at the end.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = 8;
  cinfo.image_height = 8;
  cinfo.input_components = 4;
  // The colour space and component count must be set before jpeg_set_defaults, which derives the
  // other settings from them.
  cinfo.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  // One row is 8 pixels of 4 components, 32 bytes, and is written eight times.
  uint8_t row[32] = {};
  JSAMPROW r = row;
  for (int y = 0; y < 8; ++y) jpeg_write_scanlines(&cinfo, &r, 1);
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  EXPECT_TRUE(DecodeJpegFrame(buffer, size).empty());
  std::free(buffer);
}

TEST(JpegFrameTest, AFrameCutShortIsFilledInToFullSize) {
  std::vector<uint8_t> data = Encode(Pattern());
  // The last length drops just the two-byte end marker, so all the scan data is still there; the
  // other two lose part of the scan itself.
  for (size_t keep : {data.size() / 2, data.size() * 3 / 4, data.size() - 2}) {
    cv::Mat picture = DecodeJpegFrame(data.data(), static_cast<unsigned long>(keep));
    ASSERT_EQ(picture.size(), cv::Size(160, 120)) << keep;
    // The top rows were in the data.
    EXPECT_GT(picture.at<cv::Vec3b>(2, 20)[2], 240);
  }
}

TEST(JpegFrameTest, GarbageGivesAnEmptyPictureWithoutHarm) {
  // A fixed seed gives the same junk on every run.
  std::mt19937 random(7);
  std::vector<uint8_t> junk(4096);
  for (auto& b : junk) b = static_cast<uint8_t>(random());
  EXPECT_TRUE(DecodeJpegFrame(junk.data(), static_cast<unsigned long>(junk.size())).empty());
  EXPECT_TRUE(DecodeJpegFrame(nullptr, 100).empty());
  EXPECT_TRUE(DecodeJpegFrame(junk.data(), 0).empty());
  // A JPEG cut inside its header, and one with its header damaged.
  std::vector<uint8_t> data = Encode(Pattern());
  EXPECT_TRUE(DecodeJpegFrame(data.data(), 40).empty());
  // Starting at 2 keeps the start marker intact. Each round damages one byte of a fresh copy, and
  // some damage still leaves a decodable file, so either outcome passes as long as a returned
  // picture keeps its width of 160.
  for (size_t at = 2; at < 300 && at < data.size(); at += 7) {
    std::vector<uint8_t> bad = data;
    bad[at] ^= 0xA5;
    cv::Mat picture = DecodeJpegFrame(bad.data(), static_cast<unsigned long>(bad.size()));
    if (!picture.empty()) {
      EXPECT_EQ(picture.cols, 160);
    }
  }
}

TEST(JpegFrameTest, DecodesOnSeveralThreadsAtOnce) {
  std::vector<uint8_t> data = Encode(Pattern());
  cv::Mat expected = DecodeJpegFrame(data.data(), static_cast<unsigned long>(data.size()));
  std::vector<std::thread> threads;
  // Each thread adds to its own slot and the slots are read after the joins, so no lock is needed.
  // The input bytes and the expected picture are shared but only read.
  std::vector<int> same(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        cv::Mat picture = DecodeJpegFrame(data.data(), static_cast<unsigned long>(data.size()));
        // The empty check comes first because cv::norm needs two pictures of equal size. A largest
        // difference of 0 means every channel of every pixel agrees.
        same[static_cast<size_t>(t)] += !picture.empty() && cv::norm(picture, expected, cv::NORM_INF) == 0;
      }
    });
  for (auto& t : threads) t.join();
  for (int n : same) EXPECT_EQ(n, 20);
}

// The header's size is checked before anything is decoded: against the
// size the source announced, else the fixed cap.
TEST(JpegFrameTest, HeadersDeclaringTooManyPixelsAreRefused) {
  // The limit is inclusive: 16 x 16 is 256 pixels and passes a limit of 256 but not one of 240.
  // 10001 x 10000 is 100,010,000 pixels, and 65500 x 65500 is 4,290,250,000, which would overflow
  // a signed 32-bit product.
  struct Case {
    int width, height;
    uint64_t limit;
    bool decoded;
  } cases[] = {
      {30000, 30000, mvcam::kJpegPixelCap, false},
      {65500, 65500, mvcam::kJpegPixelCap, false},
      {10001, 10000, mvcam::kJpegPixelCap, false},
      {16, 16, mvcam::kJpegPixelCap, true},
      {16, 16, 16 * 16, true},
      {16, 16, 16 * 15, false},
      {32, 16, mvcam::JpegPixelLimit(16, 16), false},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> data = mvcamtest::JpegDeclaring(c.width, c.height);
    int w = 0, h = 0;
    // The declared size is read back even for the pictures that the decode below refuses.
    ASSERT_TRUE(mvcam::ReadJpegSize(data.data(), static_cast<unsigned long>(data.size()), &w, &h));
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    cv::Mat picture = DecodeJpegFrame(data.data(), static_cast<unsigned long>(data.size()), c.limit);
    EXPECT_EQ(!picture.empty(), c.decoded) << c.width << "x" << c.height << " within " << c.limit;
  }
  // An announced size with a zero or negative side gives the cap; a usable one gives its product,
  // 1600 * 1200 = 1,920,000.
  EXPECT_EQ(mvcam::JpegPixelLimit(0, 0), mvcam::kJpegPixelCap);
  EXPECT_EQ(mvcam::JpegPixelLimit(-1, 5), mvcam::kJpegPixelCap);
  EXPECT_EQ(mvcam::JpegPixelLimit(1600, 1200), 1920000u);
  EXPECT_FALSE(mvcam::ReadJpegSize(nullptr, 10, nullptr, nullptr));
}

}  // namespace
