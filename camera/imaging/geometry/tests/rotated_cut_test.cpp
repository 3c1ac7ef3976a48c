/*
 * Checks three ways of taking a rectangle out of a picture: a rotated cut that is white outside
 * the source, a rotated crop with a minimum size, and an upright crop that clips to the picture.
 * Ramp encodes position in colour, so a pixel of a cut reveals which source point it came from.
 * Unusable input is expected to give an empty picture or false.
 */
#include "imaging/geometry/rotated_cut.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>

#include "imaging/geometry/crop_rect.h"

namespace {

// A source whose every pixel tells where it is: blue = x / 4, green = y / 4,
// red constant, so cuts can be checked against the mapping.
cv::Mat Ramp(int rows, int cols) {
  // Dividing by 4 keeps coordinates below 1024 within a byte, at the price of four neighbouring
  // pixels sharing a value.
  cv::Mat m(rows, cols, CV_8UC3);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x) m.at<cv::Vec3b>(y, x) = cv::Vec3b(x / 4, y / 4, 100);
  return m;
}

TEST(CutRotatedRect, UprightRectangleIsAPlainCopy) {
  const cv::Mat src = Ramp(600, 800);
  const cv::Mat cut = mvcam::CutRotatedRect(src, cv::RotatedRect({400, 300}, {200, 100}, 0));
  ASSERT_EQ(cut.size(), cv::Size(200, 100));
  EXPECT_EQ(cv::norm(cut, src(cv::Rect(300, 250, 200, 100)), cv::NORM_INF), 0);
}

TEST(CutRotatedRect, SteepRectangleIsTakenAQuarterTurnFurther) {
  // Angle -80, 300 x 500: taken at angle 10 with 300 rows and 500 columns.
  const cv::Mat src = Ramp(1000, 1000);
  // -80 + 90 = 10 with the sides swapped describes the same rectangle at a smaller tilt.
  const cv::RotatedRect r({500, 500}, {300, 500}, -80);
  const cv::Mat cut = mvcam::CutRotatedRect(src, r);
  ASSERT_EQ(cut.rows, 300);
  ASSERT_EQ(cut.cols, 500);
  // The middle of the cut is the rectangle's centre; moving along a row
  // moves along the 10-degree direction in the source.
  const cv::Vec3b mid = cut.at<cv::Vec3b>(150, 250);
  EXPECT_NEAR(mid[0], 500 / 4, 1);
  EXPECT_NEAR(mid[1], 500 / 4, 1);
  const double a = 10 * CV_PI / 180;
  // 200 columns right of the centre is 200 pixels along the 10 degree direction, about (697,
  // 534.7), so blue is near 174 and green near 134.
  const cv::Vec3b along = cut.at<cv::Vec3b>(150, 450);
  EXPECT_NEAR(along[0], (500 + 200 * std::cos(a)) / 4, 1);
  EXPECT_NEAR(along[1], (500 + 200 * std::sin(a)) / 4, 1);
}

TEST(CutRotatedRect, ModerateAngleKeepsItsOrientation) {
  const cv::Mat src = Ramp(1000, 1000);
  const cv::Mat cut = mvcam::CutRotatedRect(src, cv::RotatedRect({500, 500}, {300, 500}, -30));
  EXPECT_EQ(cut.rows, 500);
  EXPECT_EQ(cut.cols, 300);
}

TEST(CutRotatedRect, OutsideTheSourceIsWhite) {
  const cv::Mat src(200, 200, CV_8UC3, cv::Scalar(10, 20, 30));
  // The cut starts at x = 20 - 50 = -30, so its column 10 is source x -20, outside, and column 60
  // is x 30, inside.
  const cv::Mat cut = mvcam::CutRotatedRect(src, cv::RotatedRect({20, 100}, {100, 50}, 0));
  ASSERT_EQ(cut.size(), cv::Size(100, 50));
  // Columns left of the source's column 0 are white in every channel.
  EXPECT_EQ(cut.at<cv::Vec3b>(25, 10), cv::Vec3b(255, 255, 255));
  EXPECT_EQ(cut.at<cv::Vec3b>(25, 60), cv::Vec3b(10, 20, 30));
  const cv::Mat grey(200, 200, CV_8UC1, cv::Scalar(7));
  const cv::Mat g = mvcam::CutRotatedRect(grey, cv::RotatedRect({190, 100}, {40, 40}, 20));
  EXPECT_EQ(g.type(), CV_8UC1);
  // Column 39 lies 19 right of the centre, at x = 190 + 19 cos 20 = 207.9, past the last column
  // 199; column 5 falls near x 176, inside.
  EXPECT_EQ(g.at<uchar>(20, 39), 255);
  EXPECT_EQ(g.at<uchar>(20, 5), 7);
}

TEST(CutRotatedRect, EmptyInputsGiveEmptyPictures) {
  EXPECT_TRUE(mvcam::CutRotatedRect(cv::Mat(), cv::RotatedRect({5, 5}, {4, 4}, 0)).empty());
  const cv::Mat src(50, 50, CV_8UC1, cv::Scalar(0));
  EXPECT_TRUE(mvcam::CutRotatedRect(src, cv::RotatedRect({5, 5}, {0.5f, 4}, 0)).empty());
  EXPECT_TRUE(mvcam::CutRotatedRect(src, cv::RotatedRect({5, 5}, {NAN, 4}, 0)).empty());
  // A picture of 1e9 x 1e9 pixels cannot be allocated, so such a size has to be refused before one
  // is created.
  EXPECT_TRUE(mvcam::CutRotatedRect(src, cv::RotatedRect({5, 5}, {1e9f, 1e9f}, 0)).empty());
}

TEST(CropRotatedRect, RefusesRectanglesBelowOnePixel) {
  const cv::Mat src(50, 50, CV_8UC1, cv::Scalar(0));
  EXPECT_TRUE(mvcam::CropRotatedRect(src, cv::RotatedRect({25, 25}, {0.5f, 20}, 0)).empty());
  EXPECT_TRUE(mvcam::CropRotatedRect(src, cv::RotatedRect({25, 25}, {20, 0.9f}, 0)).empty());
  EXPECT_EQ(mvcam::CropRotatedRect(src, cv::RotatedRect({25, 25}, {20, 10}, 0)).size(),
            cv::Size(20, 10));
}

TEST(CropImageRect, ClipsToThePicture) {
  cv::Mat src(100, 200, CV_8UC3);
  cv::randu(src, 0, 255);
  struct {
    cv::Rect in;
    bool ok;
    cv::Rect copied;
  } cases[] = {
      {{-10, 0, 50, 20}, true, {0, 0, 40, 20}},  // columns 0 to 39
      {{190, 90, 50, 50}, true, {190, 90, 10, 10}},
      {{10, 10, 30, 40}, true, {10, 10, 30, 40}},
      {{200, 0, 10, 10}, false, {}},
      {{-50, 0, 50, 10}, false, {}},
      {{0, 0, 0, 10}, false, {}},
      {{5, 5, INT32_MAX, INT32_MAX}, true, {5, 5, 195, 95}},
  };
  // In the INT32_MAX case x + width would overflow an int, so the clipping cannot rely on that
  // sum; 200 - 5 and 100 - 5 leave 195 x 95.
  for (const auto& c : cases) {
    // One picture is already in the list, which shows that a crop is appended at index 1 and that
    // a refusal adds nothing.
    std::vector<cv::Mat> out(1);
    EXPECT_EQ(mvcam::CropImageRect(src, c.in, out), c.ok) << c.in;
    if (!c.ok) {
      EXPECT_EQ(out.size(), 1u);
      continue;
    }
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].size(), c.copied.size());
    EXPECT_EQ(cv::norm(out[1], src(c.copied), cv::NORM_INF), 0) << c.in;
  }
  std::vector<cv::Mat> out;
  EXPECT_FALSE(mvcam::CropImageRect(cv::Mat(), {0, 0, 5, 5}, out));
  EXPECT_TRUE(out.empty());
}

}  // namespace
