// The least-squares fits and the profile grid steps built on them.
#include "imaging/document/polynomial_fit.h"

#include <gtest/gtest.h>

#include "imaging/document/paper_profile.h"

namespace {

using mvcam::EvaluatePolynomial;
using mvcam::FitPolynomial;
using mvcam::FitPolynomialToPoints;

TEST(PolynomialFitTest, DegreeFollowsThePointCount) {
  std::vector<double> c = {9, 9};
  FitPolynomial({{0, 1}, {1, 2}, {2, 5}, {3, 10}}, c);  // 1 + x^2
  ASSERT_EQ(c.size(), 3u);
  EXPECT_NEAR(c[0], 1, 1e-9);
  EXPECT_NEAR(c[1], 0, 1e-9);
  EXPECT_NEAR(c[2], 1, 1e-9);
  FitPolynomial({{1, 3}, {3, 7}}, c);  // 1 + 2x
  ASSERT_EQ(c.size(), 2u);
  EXPECT_NEAR(c[0], 1, 1e-9);
  EXPECT_NEAR(c[1], 2, 1e-9);
  FitPolynomial({{1, 3}}, c);
  EXPECT_TRUE(c.empty());
  FitPolynomial({}, c);
  EXPECT_TRUE(c.empty());
}

TEST(PolynomialFitTest, LeastSquaresThroughNoisyPoints) {
  std::vector<cv::Point> points;
  for (int x = 0; x < 40; ++x) points.emplace_back(x, 200 - x + (x % 2 ? 1 : -1));
  std::vector<double> c;
  FitPolynomialToPoints(points, c);
  ASSERT_EQ(c.size(), 3u);
  EXPECT_NEAR(EvaluatePolynomial(c, 20), 180, 0.2);
  EXPECT_NEAR(c[2], 0, 0.01);
}

TEST(PolynomialFitTest, EvaluateSumsPowersLowestFirst) {
  EXPECT_DOUBLE_EQ(EvaluatePolynomial({}, 5), 0);
  EXPECT_DOUBLE_EQ(EvaluatePolynomial({2}, 5), 2);
  EXPECT_DOUBLE_EQ(EvaluatePolynomial({1, 2, 3}, 2), 17);
}

cv::Mat Column(const std::vector<int>& values) {
  cv::Mat grid = cv::Mat::zeros(static_cast<int>(values.size()), 3, CV_8UC1);
  for (size_t i = 0; i < values.size(); ++i) grid.at<uint8_t>(static_cast<int>(i), 1) = static_cast<uint8_t>(values[i]);
  return grid;
}

std::vector<int> ColumnOf(const cv::Mat& grid, int col) {
  std::vector<int> v;
  for (int y = 0; y < grid.rows; ++y) v.push_back(grid.at<uint8_t>(y, col));
  return v;
}

TEST(PaperProfileTest, DarkCellsTenBelowTheEndsAreDropped) {
  cv::Mat grid = Column({0, 200, 190, 191, 150, 0, 205, 0});
  mvcam::DropDarkCells(grid);
  // Reference min(200, 205) = 200: 190 and 150 go, 191 stays.
  EXPECT_EQ(ColumnOf(grid, 1), (std::vector<int>{0, 200, 0, 191, 0, 0, 205, 0}));
}

TEST(PaperProfileTest, OnlyColumnsWithEnoughSpreadValuesAreFitted) {
  // 30 rows: a column needs 5 values spanning at least 10 rows.
  std::vector<int> few(30, 0), narrow(30, 0), good(30, 0);
  for (int y : {2, 5, 8, 11}) few[static_cast<size_t>(y)] = 200;
  for (int y = 10; y < 18; ++y) narrow[static_cast<size_t>(y)] = 200;
  for (int y = 0; y < 30; y += 3) good[static_cast<size_t>(y)] = static_cast<int>(150 + 3 * y);
  for (const auto& values : {few, narrow}) {
    cv::Mat grid = Column(values);
    mvcam::FitProfileColumns(grid);
    EXPECT_EQ(ColumnOf(grid, 1), values);
  }
  cv::Mat grid = Column(good);
  mvcam::FitProfileColumns(grid);
  std::vector<int> fitted = ColumnOf(grid, 1);
  EXPECT_NEAR(fitted[1], 153, 1);
  EXPECT_NEAR(fitted[29], 237, 1);
  EXPECT_EQ(ColumnOf(grid, 0), std::vector<int>(30, 0));
}

TEST(PaperProfileTest, FittedValuesAreClampedToBytes) {
  // Rising to 250 by row 20, the line goes past 255 below; falling to 10 by
  // row 28, it goes under 0 at row 29.
  std::vector<int> rising(30, 0), falling(30, 0);
  for (int y = 0; y <= 20; y += 2) rising[static_cast<size_t>(y)] = 50 + 10 * y;
  for (int y = 8; y <= 28; y += 2) falling[static_cast<size_t>(y)] = 250 - 12 * (y - 8);
  cv::Mat grid = Column(rising);
  mvcam::FitProfileColumns(grid);
  EXPECT_EQ(ColumnOf(grid, 1)[29], 255);
  EXPECT_EQ(ColumnOf(grid, 1)[5], 100);
  grid = Column(falling);
  mvcam::FitProfileColumns(grid);
  EXPECT_EQ(ColumnOf(grid, 1)[29], 0);
  EXPECT_EQ(ColumnOf(grid, 1)[0], 255);
}

TEST(PaperProfileTest, GapsTakeTheNearestColumnRightBeforeLeft) {
  cv::Mat grid = cv::Mat::zeros(2, 5, CV_8UC1);
  grid.at<uint8_t>(0, 0) = 10;
  grid.at<uint8_t>(0, 2) = 30;
  grid.at<uint8_t>(1, 2) = 31;
  grid.at<uint8_t>(1, 4) = 50;
  mvcam::FillProfileGaps(grid);
  // Column 0 row 1: the nearest value in row 1 is column 2's; the whole
  // column is replaced, its own 10 included.
  EXPECT_EQ(ColumnOf(grid, 0), (std::vector<int>{30, 31}));
  // Column 1 row 0: at distance 1, right (30) is tried before left.
  EXPECT_EQ(ColumnOf(grid, 1), (std::vector<int>{30, 31}));
  // Column 3 row 0: right (column 4 has 0 in row 0), then left column 2.
  EXPECT_EQ(ColumnOf(grid, 3), (std::vector<int>{30, 31}));
}

TEST(PaperProfileTest, CellsNeedHalfTheirAreaOfPaper) {
  // 400 x 20: cells of 2 x 2, 10 rows of cells.
  cv::Mat value(20, 400, CV_8UC1, cv::Scalar(200));
  cv::Mat mask(20, 400, CV_8UC1, cv::Scalar(255));
  mask(cv::Rect(0, 0, 2, 2)).setTo(0);
  mask.at<uint8_t>(0, 2) = 0;  // cell (0, 1): 3 of 4 paper pixels
  value.at<uint8_t>(1, 3) = 100;
  value(cv::Rect(4, 0, 2, 2)).setTo(50);  // cell (0, 2): below the print threshold
  cv::Mat profile = mvcam::MeasurePaperProfile(value, mask, 120);
  ASSERT_EQ(profile.size(), cv::Size(200, 10));
  EXPECT_EQ(profile.at<uint8_t>(0, 0), 0);
  EXPECT_EQ(profile.at<uint8_t>(0, 1), 167);  // (200 + 200 + 100) / 3 = 166.7
  EXPECT_EQ(profile.at<uint8_t>(0, 2), 0);
  EXPECT_EQ(profile.at<uint8_t>(5, 50), 200);
  // Narrower than 200 pixels: cells have no area and stay empty.
  cv::Mat narrow(100, 150, CV_8UC1, cv::Scalar(200));
  EXPECT_EQ(cv::countNonZero(mvcam::MeasurePaperProfile(narrow, narrow, 0)), 0);
}

}  // namespace
