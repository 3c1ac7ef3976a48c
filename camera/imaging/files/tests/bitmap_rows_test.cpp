// Platform bitmaps as packed rows and as pictures.
#include "imaging/files/bitmap_rows.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <ck_test/test_env.h>

#include <string>
#include <vector>

#include "imaging/files/tiff_page_writer.h"

namespace {

using mvcam::BitmapToPicture;
using mvcam::CopyBitmapRows;
using mvcam::PackedRowBytes;

TEST(BitmapRowsTest, CopiesRowsTopFirstWhateverTheStorageOrder) {
  // The sign of the height selects bottom-up or top-down storage; the copied rows must be the same
  // for both.
  for (int sign : {1, -1}) {
    w32::Image bitmap;
    ASSERT_TRUE(bitmap.Create(1001, sign * 3, 1));
    bitmap.SetPixel(1000, 0, RGB(255, 255, 255));  // last pixel of the top row
    bitmap.SetPixel(0, 2, RGB(255, 255, 255));     // first pixel of the bottom row
    // 1000 pixels fill 125 bytes and the last pixel needs one more, with no padding to a multiple
    // of four.
    ASSERT_EQ(PackedRowBytes(bitmap), 126u);
    // The 0xEE fill exposes bytes that the copy fails to write.
    std::vector<uint8_t> rows(126 * 3, 0xEE);
    ASSERT_TRUE(CopyBitmapRows(bitmap, rows.data(), rows.size()));
    // Pixel 1000 is the first bit of byte 125, and the leftmost pixel sits in the highest bit.
    // Byte 126 begins the middle row and byte 252 the bottom one.
    EXPECT_EQ(rows[125], 0x80);
    EXPECT_EQ(rows[126], 0x00);
    EXPECT_EQ(rows[252], 0x80);
    // A buffer one byte too small is refused.
    EXPECT_FALSE(CopyBitmapRows(bitmap, rows.data(), rows.size() - 1));
  }
  w32::Image colour;
  ASSERT_TRUE(colour.Create(5, 2, 24));
  colour.SetPixel(4, 1, RGB(1, 2, 3));
  std::vector<uint8_t> rows(30);
  ASSERT_TRUE(CopyBitmapRows(colour, rows.data(), rows.size()));  // 15 bytes a row, no padding
  // Row 1 starts at byte 15 and its pixel 4 lies 12 bytes further, so bytes 27 to 29 hold blue 3,
  // green 2 and red 1.
  EXPECT_EQ(rows[27], 3);
  EXPECT_EQ(rows[29], 1);
  w32::Image null;
  EXPECT_FALSE(CopyBitmapRows(null, rows.data(), rows.size()));
}

TEST(BitmapRowsTest, PicturesOfEachDepth) {
  w32::Image colour;
  ASSERT_TRUE(colour.Create(4, 3, 24));
  colour.SetPixel(3, 0, RGB(200, 100, 50));
  cv::Mat picture = BitmapToPicture(colour);
  ASSERT_EQ(picture.type(), CV_8UC3);
  EXPECT_EQ(picture.at<cv::Vec3b>(0, 3), cv::Vec3b(50, 100, 200));

  w32::Image grey;
  ASSERT_TRUE(grey.Create(4, 3, 8));
  *static_cast<uint8_t*>(grey.GetPixelAddress(1, 2)) = 77;
  picture = BitmapToPicture(grey);
  ASSERT_EQ(picture.type(), CV_8UC1);
  // GetPixelAddress takes x before y, while at takes the row before the column.
  EXPECT_EQ(picture.at<uint8_t>(2, 1), 77);

  w32::Image bw;
  ASSERT_TRUE(bw.Create(10, 2, 1));
  bw.SetPixel(9, 1, RGB(255, 255, 255));
  picture = BitmapToPicture(bw);
  ASSERT_EQ(picture.type(), CV_8UC1);
  // One-bit pixels are widened to 0 and 255, not to 0 and 1.
  EXPECT_EQ(picture.at<uint8_t>(1, 9), 255);
  EXPECT_EQ(picture.at<uint8_t>(1, 8), 0);

  // Depths without a conversion give an empty picture, as a null bitmap does.
  for (int bpp : {4, 32}) {
    w32::Image other;
    ASSERT_TRUE(other.Create(4, 4, bpp));
    EXPECT_TRUE(BitmapToPicture(other).empty()) << bpp;
  }
  EXPECT_TRUE(BitmapToPicture(w32::Image()).empty());
}

TEST(BitmapRowsTest, PalettePicturesAreLookedUpNotTakenAsGreys) {
  // A GIF-like table: index 1 is pure red, index 2 white.
  w32::Image indexed;
  ASSERT_TRUE(indexed.Create(3, 1, 8));
  // RGBQUAD lists blue, green, red and a reserved byte, so the second entry is red.
  RGBQUAD table[3] = {{0, 0, 0, 0}, {0, 0, 255, 0}, {255, 255, 255, 0}};
  indexed.SetColorTable(0, 3, table);
  auto* row = static_cast<uint8_t*>(indexed.GetBits());
  row[0] = 0, row[1] = 1, row[2] = 2;
  cv::Mat picture = BitmapToPicture(indexed);
  ASSERT_EQ(picture.type(), CV_8UC1);
  EXPECT_EQ(picture.at<uint8_t>(0, 0), 0);
  // 0.299 x 255 is about 76.
  EXPECT_EQ(picture.at<uint8_t>(0, 1), 76);  // red's grey level, not index 1
  EXPECT_EQ(picture.at<uint8_t>(0, 2), 255);
}

}  // namespace

namespace {

// Each byte is widened without decoding, which suits ASCII paths only.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

TEST(BitmapRowsFileTest, BlackWhitePagesMergeAsBlackTextOnWhite) {
  // A Group 4 page (white is zero in the file) loaded as a platform bitmap
  // becomes a picture with black print at 0 and paper at 255.
  cv::Mat page(60, 203, CV_8UC1, cv::Scalar(255));
  // The default line type does no smoothing, so the page holds only 0 and 255 and loses nothing
  // when stored with one bit per pixel.
  cv::putText(page, "Merge", cv::Point(5, 45), cv::FONT_HERSHEY_SIMPLEX, 1.5, cv::Scalar(0), 3);
  std::string tif = ck_test::MakeTempDir("merge") + "/bw.tif";
  mvcam::TiffPageWriter writer;
  ASSERT_TRUE(writer.Open(Wide(tif).c_str()));
  ASSERT_TRUE(mvcam::AppendTiffPage(page, writer, Wide(tif).c_str(), 2));
  writer.Close();
  w32::Image bitmap;
  ASSERT_EQ(bitmap.Load(tif.c_str()), S_OK);
  cv::Mat picture = BitmapToPicture(bitmap);
  ASSERT_EQ(picture.type(), CV_8UC1);
  // 203 pixels need 26 bytes, and 26 x 8 is 208.
  ASSERT_EQ(picture.cols, 208);  // the page was written 8-pixel wide
  // NORM_INF is the largest single difference, so 0 means that every pixel matches.
  EXPECT_EQ(cv::norm(picture(cv::Rect(0, 0, 203, 60)), page, cv::NORM_INF), 0);
  EXPECT_EQ(cv::countNonZero(picture(cv::Rect(203, 0, 5, 60)) != 255), 0);  // white padding
}

TEST(BitmapRowsFileTest, GifColoursBecomeTheirGreys) {
  // A GIF holds palette indices; merged, they show as the colours' greys.
  w32::Image colour;
  ASSERT_TRUE(colour.Create(4, 1, 24));
  colour.SetPixel(0, 0, RGB(0, 0, 0));
  colour.SetPixel(1, 0, RGB(255, 0, 0));
  colour.SetPixel(2, 0, RGB(0, 0, 255));
  colour.SetPixel(3, 0, RGB(255, 255, 255));
  std::string gif = ck_test::MakeTempDir("gif") + "/c.gif";
  ASSERT_EQ(colour.Save(gif.c_str(), w32::ImageFormat::Gif), S_OK);
  w32::Image loaded;
  ASSERT_EQ(loaded.Load(gif.c_str()), S_OK);
  ASSERT_EQ(loaded.GetBPP(), 8);
  cv::Mat picture = BitmapToPicture(loaded);
  ASSERT_EQ(picture.type(), CV_8UC1);
  // The margins allow for a palette that only comes near the colours. Red is expected at 0.299 x
  // 255, about 76, and blue at 0.114 x 255, about 29.
  EXPECT_NEAR(picture.at<uint8_t>(0, 0), 0, 4);
  EXPECT_NEAR(picture.at<uint8_t>(0, 1), 76, 6);   // red
  EXPECT_NEAR(picture.at<uint8_t>(0, 2), 29, 6);   // blue
  EXPECT_NEAR(picture.at<uint8_t>(0, 3), 255, 4);
}

}  // namespace
