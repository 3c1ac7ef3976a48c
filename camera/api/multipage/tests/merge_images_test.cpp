// Merging two image files: canvas geometry, placement and the depth rules.
#include "api/multipage/merge_images.h"

#include <gtest/gtest.h>

#include <w32/imaging.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <ck_test/test_env.h>

#include <string>

#include "api/frame/error_codes.h"
#include "../../pipeline/tests/page_files.h"

namespace {

using namespace mvcam_test;
using mvcam::MergeTwoImages;

// Each test works in a temporary folder of its own. Path and W name the same file as narrow and
// wide text, because OpenCV reads by the one and the merge takes the other.
class MergeImagesTest : public ::testing::Test {
 protected:
  std::string dir_ = ck_test::MakeTempDir("merge");
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::wstring W(const std::string& name) const { return Wide(Path(name)); }

  // A picture of one colour in a file of the given depth.
  void WriteSolid(const std::string& name, int width, int height, int bpp, uint8_t value) {
    w32::Image image;
    ASSERT_TRUE(image.Create(width, height, bpp));
    // Red and blue differ in colour files, so swapped channels would show: 200 gives red 200 and
    // blue 55, read by OpenCV as (55, 0, 200). Lower depths get plain grey.
    COLORREF colour = bpp == 24 ? RGB(value, 0, 255 - value) : RGB(value, value, value);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) image.SetPixel(x, y, colour);
    ASSERT_EQ(image.Save(W(name).c_str()), S_OK);
    // The file is loaded again because the depth rules under test depend on what was really
    // stored, not on what was asked for.
    w32::Image back;
    ASSERT_EQ(back.Load(W(name).c_str()), S_OK);
    ASSERT_EQ(back.GetBPP(), bpp) << name;
  }
};

// The pictures differ in both directions, so each layout leaves a white area beside or under the
// smaller one.
TEST_F(MergeImagesTest, SideBySideAndOneBelowTheOther) {
  WriteSolid("big.bmp", 640, 480, 24, 200);
  WriteSolid("small.bmp", 320, 240, 24, 40);
  ASSERT_EQ(MergeTwoImages(mvcam::kMergeSideBySide, W("big.bmp").c_str(), W("small.bmp").c_str(),
                           W("side.png").c_str()),
            0);
  cv::Mat side = cv::imread(Path("side.png"), cv::IMREAD_UNCHANGED);
  // 640 + 320 columns, and the larger of 480 and 240 rows.
  ASSERT_EQ(side.size(), cv::Size(960, 480));
  ASSERT_EQ(side.channels(), 3);
  EXPECT_EQ(side.at<cv::Vec3b>(100, 100), cv::Vec3b(55, 0, 200));   // first, top left
  // Coordinates are row, then column: 700 lies in the second picture, which covers columns 640 to
  // 959.
  EXPECT_EQ(side.at<cv::Vec3b>(100, 700), cv::Vec3b(215, 0, 40));   // second, top rows
  EXPECT_EQ(side.at<cv::Vec3b>(239, 959), cv::Vec3b(215, 0, 40));
  // Row 239 is the last of the small picture, so row 240 is the first uncovered one.
  EXPECT_EQ(side.at<cv::Vec3b>(240, 700), cv::Vec3b(255, 255, 255));  // uncovered: white

  ASSERT_EQ(MergeTwoImages(mvcam::kMergeOneBelowOther, W("big.bmp").c_str(), W("small.bmp").c_str(),
                           W("below.png").c_str()),
            0);
  cv::Mat below = cv::imread(Path("below.png"), cv::IMREAD_UNCHANGED);
  // The larger of 640 and 320 columns, and 480 + 240 rows.
  ASSERT_EQ(below.size(), cv::Size(640, 720));
  // Row 500 is row 20 of the second picture, which starts at row 480.
  EXPECT_EQ(below.at<cv::Vec3b>(500, 100), cv::Vec3b(215, 0, 40));
  EXPECT_EQ(below.at<cv::Vec3b>(719, 319), cv::Vec3b(215, 0, 40));
  // The second picture ends at column 319, so 320 is the first white column beside it.
  EXPECT_EQ(below.at<cv::Vec3b>(500, 320), cv::Vec3b(255, 255, 255));
}

// Mixes the three accepted depths and reads the channels or bits of each result back.
TEST_F(MergeImagesTest, DepthOfTheResultIsTheLargerOfTheTwo) {
  WriteSolid("colour.bmp", 40, 30, 24, 100);
  WriteSolid("grey.bmp", 20, 30, 8, 77);
  WriteSolid("black.bmp", 16, 10, 1, 0);
  WriteSolid("white.bmp", 9, 10, 1, 255);

  // 24 + 8: colour, the grey picture widened to three equal channels.
  ASSERT_EQ(MergeTwoImages(0, W("colour.bmp").c_str(), W("grey.bmp").c_str(), W("c8.png").c_str()), 0);
  cv::Mat c8 = cv::imread(Path("c8.png"), cv::IMREAD_UNCHANGED);
  ASSERT_EQ(c8.channels(), 3);
  // The grey picture starts at column 40, so column 45 is inside it.
  EXPECT_EQ(c8.at<cv::Vec3b>(5, 45), cv::Vec3b(77, 77, 77));

  // 8 + 1: grey.
  ASSERT_EQ(MergeTwoImages(1, W("grey.bmp").c_str(), W("black.bmp").c_str(), W("g1.png").c_str()), 0);
  cv::Mat g1 = cv::imread(Path("g1.png"), cv::IMREAD_UNCHANGED);
  ASSERT_EQ(g1.channels(), 1);
  // One below the other: the larger of 20 and 16 columns, and 30 + 10 rows.
  EXPECT_EQ(g1.size(), cv::Size(20, 40));

  // 1 + 1 to TIFF: a black-and-white (Group 4) page.
  ASSERT_EQ(MergeTwoImages(0, W("black.bmp").c_str(), W("white.bmp").c_str(), W("bw.tif").c_str()), 0);
  std::vector<TiffPage> pages = ReadTiff(Path("bw.tif"));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].bitsPerSample, 1);
  EXPECT_EQ(pages[0].compression, 4);
  // 16 + 9 pixels, written as whole bytes of white-padded rows.
  EXPECT_EQ(cv::Size(pages[0].width, pages[0].height), cv::Size(32, 10));
  // Columns 0 to 15 are the black picture and 16 starts the white one, so 15 and 16 check both
  // sides of the seam.
  EXPECT_EQ(pages[0].picture.at<cv::Vec3b>(5, 3), cv::Vec3b(0, 0, 0));
  EXPECT_EQ(pages[0].picture.at<cv::Vec3b>(5, 15), cv::Vec3b(0, 0, 0));
  EXPECT_EQ(pages[0].picture.at<cv::Vec3b>(5, 16), cv::Vec3b(255, 255, 255));
}

// Each row spoils one thing: a depth, a missing first or second file, the layout or the output
// type.
TEST_F(MergeImagesTest, RefusedInputs) {
  WriteSolid("colour.bmp", 40, 30, 24, 100);
  cv::Mat bgra(30, 40, CV_8UC4, cv::Scalar(1, 2, 3, 128));
  // Four channels make a PNG that loads but has 32 bits per pixel, which sets this row apart from
  // a missing file.
  ASSERT_TRUE(cv::imwrite(Path("alpha.png"), bgra));
  struct Case {
    int layout;
    std::string first, second, output;
    int code;
  } cases[] = {
      {0, "colour.bmp", "alpha.png", "out.png", mvcam::err::kEmptyImage},    // 32 bits per pixel
      {0, "colour.bmp", "missing.bmp", "out.png", mvcam::err::kEmptyImage},  // cannot be loaded
      {1, "missing.bmp", "colour.bmp", "out.png", mvcam::err::kEmptyImage},
      {2, "colour.bmp", "colour.bmp", "out.png", mvcam::err::kMultiPageBadAction},
      {-1, "colour.bmp", "colour.bmp", "out.png", mvcam::err::kMultiPageBadAction},
      {0, "colour.bmp", "colour.bmp", "out.txt", mvcam::err::kBadFileType},  // the file step's codes
  };
  for (const Case& c : cases)
    EXPECT_EQ(MergeTwoImages(c.layout, W(c.first).c_str(), W(c.second).c_str(), W(c.output).c_str()), c.code)
        << c.first << " " << c.second << " " << c.layout;
  // Every row but the last names this same output, so one check covers them all.
  EXPECT_FALSE(FileExists(Path("out.png")));
}

}  // namespace
