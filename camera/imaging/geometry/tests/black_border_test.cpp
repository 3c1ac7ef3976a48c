#include "imaging/geometry/black_border.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace {

// A white page 1000 wide and 800 high with a black block of print inside.
cv::Mat Page() {
  cv::Mat page(800, 1000, CV_8UC1, cv::Scalar(255));
  cv::rectangle(page, cv::Rect(300, 300, 400, 200), cv::Scalar(0), cv::FILLED);
  return page;
}

TEST(RemoveBlackBorder, WhitensABroadBlackFrame) {
  cv::Mat page = Page();
  cv::rectangle(page, cv::Rect(0, 0, 1000, 800), cv::Scalar(0), 30);  // 15 inside the edge
  cv::rectangle(page, cv::Rect(0, 0, 30, 800), cv::Scalar(0), cv::FILLED);
  cv::rectangle(page, cv::Rect(0, 0, 1000, 30), cv::Scalar(0), cv::FILLED);
  cv::rectangle(page, cv::Rect(970, 0, 30, 800), cv::Scalar(0), cv::FILLED);
  cv::rectangle(page, cv::Rect(0, 770, 1000, 30), cv::Scalar(0), cv::FILLED);
  ASSERT_TRUE(mvcam::RemoveBlackBorder(page, 0.05f));
  EXPECT_EQ(cv::countNonZero(page(cv::Rect(0, 0, 1000, 30)) == 0), 0);
  EXPECT_EQ(cv::countNonZero(page(cv::Rect(0, 0, 30, 800)) == 0), 0);
  EXPECT_EQ(cv::countNonZero(page(cv::Rect(970, 0, 30, 800)) == 0), 0);
  EXPECT_EQ(cv::countNonZero(page(cv::Rect(0, 770, 1000, 30)) == 0), 0);
  // Print away from the edge is kept.
  EXPECT_EQ(cv::countNonZero(page(cv::Rect(300, 300, 400, 200))), 0);
}

TEST(RemoveBlackBorder, KeepsAThinLineThatTouchesTheEdge) {
  cv::Mat page = Page();
  cv::rectangle(page, cv::Rect(0, 400, 300, 5), cv::Scalar(0), cv::FILLED);
  const cv::Mat before = page.clone();
  ASSERT_TRUE(mvcam::RemoveBlackBorder(page, 0.05f));
  // Too thin for the 21-pixel disc: stays black, at most its very end at
  // the edge, which the disc reaches from outside the picture, turns white.
  EXPECT_EQ(cv::countNonZero(page(cv::Rect(2, 400, 298, 5))), 0);
  EXPECT_EQ(cv::norm(page(cv::Rect(0, 0, 1000, 399)), before(cv::Rect(0, 0, 1000, 399)),
                     cv::NORM_INF), 0);
}

TEST(RemoveBlackBorder, SpreadsOnlyWithinTheBand) {
  // A black bar from the left edge to the middle: only its part within
  // 5 % of the width (50 columns) is reached.
  cv::Mat page = Page();
  cv::rectangle(page, cv::Rect(0, 600, 500, 60), cv::Scalar(0), cv::FILLED);
  ASSERT_TRUE(mvcam::RemoveBlackBorder(page, 0.05f));
  EXPECT_EQ(cv::countNonZero(page(cv::Rect(0, 612, 40, 36)) == 0), 0);
  EXPECT_EQ(cv::countNonZero(page(cv::Rect(51, 600, 449, 60))), 0);
}

TEST(RemoveBlackBorder, RefusesColourAndEmptyPictures) {
  cv::Mat colour(50, 50, CV_8UC3, cv::Scalar(0, 0, 0));
  EXPECT_FALSE(mvcam::RemoveBlackBorder(colour, 0.05f));
  EXPECT_EQ(cv::countNonZero(colour.reshape(1)), 0);
  cv::Mat empty;
  EXPECT_FALSE(mvcam::RemoveBlackBorder(empty, 0.05f));
}

TEST(FloodBorderBand, StopsAtTheInnerRectangleAndAtNonZeroPixels) {
  const cv::Mat black(800, 1000, CV_8UC1, cv::Scalar(0));
  const cv::Rect inner(50, 40, 900, 720);
  cv::Mat marks = cv::Mat::zeros(black.size(), CV_8U);
  ASSERT_TRUE(mvcam::FloodBorderBand(black, {0, 400}, inner, marks));
  EXPECT_EQ(cv::countNonZero(marks(cv::Rect(0, 0, 50, 800)) != 255), 0);
  EXPECT_EQ(cv::countNonZero(marks(cv::Rect(950, 0, 50, 800)) != 255), 0);
  EXPECT_EQ(cv::countNonZero(marks(inner)), 0);  // never column 50 inside the rows of inner

  // A full-height column of value 1 stops the fill like white.
  cv::Mat walled = black.clone();
  walled.col(20).setTo(1);
  marks.setTo(0);
  ASSERT_TRUE(mvcam::FloodBorderBand(walled, {0, 400}, inner, marks));
  EXPECT_EQ(cv::countNonZero(marks(cv::Rect(0, 0, 20, 800)) != 255), 0);
  EXPECT_EQ(cv::countNonZero(marks(cv::Rect(20, 0, 980, 800))), 0);
}

TEST(FloodBorderBand, RefusesBadArguments) {
  const cv::Mat picture(10, 10, CV_8UC1, cv::Scalar(0));
  cv::Mat marks = cv::Mat::zeros(10, 10, CV_8U);
  cv::Mat small = cv::Mat::zeros(5, 5, CV_8U);
  const cv::Rect inner(2, 2, 6, 6);
  EXPECT_FALSE(mvcam::FloodBorderBand(picture, {0, 0}, inner, small));
  EXPECT_FALSE(mvcam::FloodBorderBand(cv::Mat(), {0, 0}, inner, marks));
  EXPECT_FALSE(mvcam::FloodBorderBand(picture, {20, 0}, inner, marks));
  cv::Mat white(10, 10, CV_8UC1, cv::Scalar(255));
  EXPECT_FALSE(mvcam::FloodBorderBand(white, {0, 0}, inner, marks));
  EXPECT_EQ(cv::countNonZero(marks), 0);
}

}  // namespace

namespace {

// The border removal with the opening over the whole framed mark mask.
void RemoveBlackBorderWhole(cv::Mat& picture, float fraction) {
  const int rows = picture.rows, cols = picture.cols;
  const cv::Rect inner(int(fraction * cols), int(rows * fraction), cols - 2 * int(fraction * cols),
                       rows - 2 * int(rows * fraction));
  cv::Mat marks = cv::Mat::zeros(picture.size(), CV_8U);
  for (int x = 0; x < cols; ++x) {
    mvcam::FloodBorderBand(picture, {x, 0}, inner, marks);
    mvcam::FloodBorderBand(picture, {x, rows - 1}, inner, marks);
  }
  for (int y = 0; y < rows; ++y) {
    mvcam::FloodBorderBand(picture, {0, y}, inner, marks);
    mvcam::FloodBorderBand(picture, {cols - 1, y}, inner, marks);
  }
  cv::Mat framed(rows + 42, cols + 42, CV_8U, cv::Scalar(255));
  marks.copyTo(framed(cv::Rect(21, 21, cols, rows)));
  cv::morphologyEx(framed, framed, cv::MORPH_OPEN,
                   cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(21, 21)));
  cv::bitwise_or(picture, framed(cv::Rect(21, 21, cols, rows)), picture);
}

// Only the neighbourhood of the marks is opened, and nothing when nothing
// is marked: the same page as opening everything.
TEST(RemoveBlackBorder, SameResultAsOpeningTheWholeMarkMask) {
  cv::RNG rng(11);
  for (int i = 0; i < 24; ++i) {
    cv::Mat page = Page();
    const int blobs = rng.uniform(0, 4);
    for (int b = 0; b < blobs; ++b) {
      const cv::Point at(rng.uniform(-30, 1030), rng.uniform(-30, 830));
      if (rng.uniform(0, 2))
        cv::circle(page, at, rng.uniform(3, 60), cv::Scalar(0), cv::FILLED);
      else
        cv::rectangle(page, cv::Rect(at, cv::Size(rng.uniform(2, 300), rng.uniform(2, 40))), cv::Scalar(0),
                      cv::FILLED);
    }
    cv::Mat expected = page.clone();
    RemoveBlackBorderWhole(expected, 0.05f);
    ASSERT_TRUE(mvcam::RemoveBlackBorder(page, 0.05f));
    EXPECT_EQ(cv::countNonZero(page != expected), 0) << "page " << i;
  }
}

}  // namespace
