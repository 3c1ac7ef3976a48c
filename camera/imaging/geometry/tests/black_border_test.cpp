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

// What a cut leaves of a desk or a shadow along the page's sides: thin
// dark strips along the edge, short ticks reaching in from it, a stroke
// down from a corner that only just leaves the band. They go; print near
// the edge that does not touch it, and a form line that runs from the edge
// into the page, stay.
TEST(RemoveBlackBorder, WhitensStripsAndTicksLeftAlongTheEdge) {
  cv::Mat page = Page();
  cv::rectangle(page, cv::Rect(0, 0, 4, 400), cv::Scalar(0), cv::FILLED);       // strip, top to middle
  cv::rectangle(page, cv::Rect(0, 500, 2, 120), cv::Scalar(0), cv::FILLED);     // a thinner one
  cv::line(page, {1, 650}, {6, 700}, cv::Scalar(0), 3);                         // a slanted sliver
  for (int y : {100, 260, 420, 700})
    cv::rectangle(page, cv::Rect(985, y, 15, 3), cv::Scalar(0), cv::FILLED);    // ticks on the right
  cv::rectangle(page, cv::Rect(300, 790, 200, 10), cv::Scalar(0), cv::FILLED);  // strip along the bottom
  cv::rectangle(page, cv::Rect(960, 0, 4, 46), cv::Scalar(0), cv::FILLED);      // down from a corner
  cv::rectangle(page, cv::Rect(17, 1, 5, 44), cv::Scalar(0), cv::FILLED);       // a pixel short of the edge
  cv::line(page, {990, 0}, {972, 480}, cv::Scalar(0), 4);  // the desk's edge, slanting down along the side
  cv::rectangle(page, cv::Rect(0, 150, 600, 4), cv::Scalar(0), cv::FILLED);     // form line from the edge
  cv::putText(page, "Ab", {8, 260}, cv::FONT_HERSHEY_SIMPLEX, 1.2, cv::Scalar(0), 3);  // print near it
  cv::putText(page, "9", {960, 560}, cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar(0), 2);
  const cv::Mat print = page.clone();
  ASSERT_TRUE(mvcam::RemoveBlackBorder(page, 0.05f));
  EXPECT_EQ(cv::countNonZero(page(cv::Rect(0, 0, 7, 149)) == 0), 0);
  EXPECT_EQ(cv::countNonZero(page(cv::Rect(0, 155, 7, 245)) == 0), 0);
  EXPECT_EQ(cv::countNonZero(page(cv::Rect(0, 490, 10, 220)) == 0), 0);
  EXPECT_EQ(cv::countNonZero(page(cv::Rect(980, 90, 20, 20)) == 0), 0);
  EXPECT_EQ(cv::countNonZero(page(cv::Rect(980, 690, 20, 20)) == 0), 0);
  EXPECT_EQ(cv::countNonZero(page(cv::Rect(290, 785, 220, 15)) == 0), 0);
  EXPECT_EQ(cv::countNonZero(page(cv::Rect(955, 0, 15, 50)) == 0), 0);
  EXPECT_EQ(cv::countNonZero(page(cv::Rect(12, 0, 15, 50)) == 0), 0);
  EXPECT_EQ(cv::countNonZero(page(cv::Rect(965, 0, 35, 490)) == 0), 0);
  // The form line stays, but for where it crosses the strip, which the
  // disc reaches from outside the picture.
  EXPECT_EQ(cv::countNonZero(page(cv::Rect(4, 150, 596, 4))), 0);
  // So does the print that comes near the edge without touching it.
  EXPECT_EQ(cv::norm(page(cv::Rect(8, 200, 80, 70)), print(cv::Rect(8, 200, 80, 70)), cv::NORM_INF), 0);
  EXPECT_EQ(cv::norm(page(cv::Rect(950, 520, 45, 45)), print(cv::Rect(950, 520, 45, 45)), cv::NORM_INF), 0);
  EXPECT_EQ(cv::countNonZero(page(cv::Rect(300, 300, 400, 200))), 0);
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
  // A marked pixel whose ink does not run straight on into the inner
  // rectangle across its band goes.
  // Slivers are marked from the outermost three rows and columns.
  cv::Mat nearEdge = marks.clone();
  for (int d = 1; d < 3; ++d) {
    for (int x = 0; x < cols; ++x) {
      if (!nearEdge.at<uchar>(d, x)) mvcam::FloodBorderBand(picture, {x, d}, inner, nearEdge);
      if (!nearEdge.at<uchar>(rows - 1 - d, x)) mvcam::FloodBorderBand(picture, {x, rows - 1 - d}, inner, nearEdge);
    }
    for (int y = 0; y < rows; ++y) {
      if (!nearEdge.at<uchar>(y, d)) mvcam::FloodBorderBand(picture, {d, y}, inner, nearEdge);
      if (!nearEdge.at<uchar>(y, cols - 1 - d)) mvcam::FloodBorderBand(picture, {cols - 1 - d, y}, inner, nearEdge);
    }
  }
  cv::Mat within = cv::Mat::zeros(picture.size(), CV_8U);
  // Dark from p on, step by step, across the band and as far again.
  const auto runsTo = [&](cv::Point p, cv::Point step) {
    for (;; p += step) {
      if (p.x < 0 || p.y < 0 || p.x >= cols || p.y >= rows || picture.at<uchar>(p) != 0) return false;
      if ((step.x > 0 && p.x == 2 * inner.x) || (step.x < 0 && p.x == cols - 1 - 2 * inner.x) ||
          (step.y > 0 && p.y == 2 * inner.y) || (step.y < 0 && p.y == rows - 1 - 2 * inner.y))
        return true;
    }
  };
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x) {
      if (!nearEdge.at<uchar>(y, x)) continue;
      const cv::Point p(x, y);
      const bool across = y >= inner.y && y < inner.br().y, down = x >= inner.x && x < inner.br().x;
      const bool print = (across && x < inner.x && runsTo(p, {1, 0})) ||
                         (across && x >= inner.br().x && runsTo(p, {-1, 0})) ||
                         (down && y < inner.y && runsTo(p, {0, 1})) || (down && y >= inner.br().y && runsTo(p, {0, -1}));
      if (!print) within.at<uchar>(y, x) = 255;
    }
  cv::bitwise_or(picture, framed(cv::Rect(21, 21, cols, rows)), picture);
  cv::bitwise_or(picture, within, picture);
}

// Only the neighbourhood of the marks is opened, and nothing when nothing
// is marked: the same page as opening everything (and whitening the marks
// that stay within the band).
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
