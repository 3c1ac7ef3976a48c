/*
 * Checks lines held as a normal angle theta and an offset rho: building one from two points,
 * crossing two of them and finding the strongest one in a mask, plus turning a point about a
 * rectangle's centre. Distance is the shared yardstick, since it puts a point into the line's own
 * equation. The masks are drawn in code, so the expected angles and offsets follow from the
 * endpoints.
 */
#include "imaging/geometry/edge_line.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>

namespace {

constexpr double kStep = 0.003490658503988659;  // 0.2 degrees

// Signed distance from p to the line x cos(theta) + y sin(theta) = rho; (3, 7) against theta 90
// degrees and rho 7 gives 0.
double Distance(const mvcam::EdgeLine& l, cv::Point2f p) {
  return p.x * std::cos(l.theta) + p.y * std::sin(l.theta) - l.rho;
}

TEST(LineFromPoints, PassesThroughBothPoints) {
  const std::pair<cv::Point2f, cv::Point2f> cases[] = {
      {{3, 7}, {40, 7}},     // horizontal
      {{5, 0}, {5, 100}},    // vertical
      {{10, 20}, {60, 45}},  // slanted
      {{60, 45}, {10, 20}},  // reversed
      {{0, 100}, {100, 0}},
  };
  for (const auto& c : cases) {
    const mvcam::EdgeLine l = mvcam::LineFromPoints(c.first, c.second);
    EXPECT_NEAR(Distance(l, c.first), 0, 1e-4);
    EXPECT_NEAR(Distance(l, c.second), 0, 1e-4);
    EXPECT_EQ(l.votes, 0);
  }
  const mvcam::EdgeLine h = mvcam::LineFromPoints({3, 7}, {40, 7});
  EXPECT_DOUBLE_EQ(h.theta, CV_PI / 2);
  EXPECT_DOUBLE_EQ(h.rho, 7);
}

TEST(RotateAboutCentre, TurnsByTheRectangleAngle) {
  const cv::RotatedRect r({10, 20}, {4, 2}, 90);
  const cv::Point2f p = mvcam::RotateAboutCentre(r, {15, 20});
  EXPECT_NEAR(p.x, 10, 1e-5);
  EXPECT_NEAR(p.y, 25, 1e-5);  // y points down: +90 turns right into down
  const cv::Point2f same = mvcam::RotateAboutCentre(cv::RotatedRect({1, 1}, {2, 2}, 0), {7, 3});
  EXPECT_EQ(same, cv::Point2f(7, 3));
}

TEST(IntersectLines, CrossesAndRefusesParallels) {
  cv::Point2d p;
  ASSERT_TRUE(mvcam::IntersectLines({0, 5, 0}, {CV_PI / 2, 7, 0}, p));
  EXPECT_NEAR(p.x, 5, 1e-9);
  EXPECT_NEAR(p.y, 7, 1e-9);
  EXPECT_FALSE(mvcam::IntersectLines({0.3, 5, 0}, {0.3, 9, 0}, p));
  // Turning the normal by 180 degrees keeps the line's direction, but the sine of the difference
  // need not come out exactly zero in floating point, so the parallel check needs a tolerance.
  EXPECT_FALSE(mvcam::IntersectLines({0.3, 5, 0}, {0.3 + CV_PI, 9, 0}, p));
}

TEST(FindStrongestLine, FindsTheDrawnLineInsideTheWindow) {
  cv::Mat mask = cv::Mat::zeros(200, 300, CV_8U);
  // A line at about 5 degrees from horizontal: normal angle about 95 degrees.
  cv::line(mask, {20, 80}, {280, 80 + int(260 * std::tan(5 * CV_PI / 180))}, 255, 1);
  cv::line(mask, {150, 10}, {150, 190}, 255, 1);  // a vertical distractor
  std::vector<mvcam::EdgeLine> lines;
  const double lo = 85 * CV_PI / 180, hi = 105 * CV_PI / 180;
  mvcam::FindStrongestLine(mask, lines, 100, 1, kStep, lo, hi);
  ASSERT_EQ(lines.size(), 1u);
  // The endpoint's y is cut from 102.7 to 102, so the drawn slope is about 4.84 degrees; 0.4
  // covers that and the 0.2 degree step.
  EXPECT_NEAR(lines[0].theta * 180 / CV_PI, 95, 0.4);
  EXPECT_NEAR(Distance(lines[0], {20, 80}), 0, 1.5);
  EXPECT_NEAR(Distance(lines[0], {280, float(80 + 260 * std::tan(5 * CV_PI / 180))}), 0, 1.5);
  EXPECT_EQ(lines[0].votes, 255);

  // The vertical line is out of the window and the drawn one has fewer
  // than 1000 votes.
  mvcam::FindStrongestLine(mask, lines, 1000, 1, kStep, lo, hi);
  // The vector still held the previous result, so a search that finds nothing has to empty it.
  EXPECT_TRUE(lines.empty());
  mvcam::FindStrongestLine(cv::Mat::zeros(50, 50, CV_8U), lines, 1, 1, kStep, lo, hi);
  EXPECT_TRUE(lines.empty());
}

TEST(FindStrongestLine, NonBinaryPixelsVoteWithTheirValue) {
  cv::Mat mask = cv::Mat::zeros(100, 100, CV_8U);
  cv::line(mask, {0, 30}, {99, 30}, 255, 1);  // 100 votes
  cv::line(mask, {0, 70}, {49, 70}, 3, 1);    // 50 pixels of weight 3
  std::vector<mvcam::EdgeLine> lines;
  mvcam::FindStrongestLine(mask, lines, 10, 1, kStep, 80 * CV_PI / 180, 100 * CV_PI / 180);
  ASSERT_EQ(lines.size(), 1u);
  // A pixel of 255 counts one vote and a pixel of 3 counts three, so the shorter line wins with 50
  // x 3 = 150 against 100.
  EXPECT_NEAR(lines[0].rho, 70, 1);
}

}  // namespace
