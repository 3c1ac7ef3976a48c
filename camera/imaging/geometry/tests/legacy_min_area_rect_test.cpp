/*
 * Pins down the angle range [-90, 0) for rotated rectangles, first through ToLegacyAngle on a
 * table of known answers, then through LegacyMinAreaRect on point sets. A quarter turn of the
 * angle swaps width and height, so angle and sides are checked together.
 */
#include "imaging/geometry/legacy_min_area_rect.h"

#include <gtest/gtest.h>

namespace {

struct AngleCase {
  float angle, width, height;           // as OpenCV 4.6 reports
  float legacyAngle, legacyW, legacyH;  // the same rectangle in [-90, 0)
};

TEST(LegacyMinAreaRect, BringsAnglesIntoMinusNinetyToZero) {
  // An odd number of quarter turns swaps the sides and an even number keeps them: 10 becomes -80
  // in one step and 100 x 50 turns into 50 x 100, while 90 takes two steps to -90 and stays 50 x
  // 100.
  const AngleCase cases[] = {
      {90, 50, 100, -90, 50, 100},  // upright: OpenCV 4 says 90
      {10, 100, 50, -80, 50, 100},
      {45, 100, 50, -45, 50, 100},
      {80, 50, 100, -10, 100, 50},
      {0, 100, 50, -90, 50, 100},
      {-30, 100, 50, -30, 100, 50},  // already in range
      {-90, 100, 50, -90, 100, 50},
      {-100, 100, 50, -10, 50, 100},
      {180, 100, 50, -90, 50, 100},
  };
  for (const AngleCase& c : cases) {
    const cv::RotatedRect r =
        mvcam::ToLegacyAngle(cv::RotatedRect({5, 6}, {c.width, c.height}, c.angle));
    EXPECT_FLOAT_EQ(r.angle, c.legacyAngle) << c.angle;
    EXPECT_FLOAT_EQ(r.size.width, c.legacyW) << c.angle;
    EXPECT_FLOAT_EQ(r.size.height, c.legacyH) << c.angle;
    EXPECT_EQ(r.center, cv::Point2f(5, 6));
  }
}

TEST(LegacyMinAreaRect, DescribesTheSameRectangleAsOpenCv) {
  for (float angle : {0.0f, 10.0f, 30.0f, 45.0f, 60.0f, 89.0f, -10.0f, -30.0f, -75.0f}) {
    cv::Point2f in[4];
    cv::RotatedRect({200, 150}, {120, 60}, angle).points(in);
    const cv::RotatedRect r = mvcam::LegacyMinAreaRect(std::vector<cv::Point2f>(in, in + 4));
    EXPECT_GE(r.angle, -90.0f) << angle;
    EXPECT_LT(r.angle, 0.0f) << angle;
    cv::Point2f out[4];
    r.points(out);
    // Same corner set, in some order.
    for (const cv::Point2f& p : in) {
      // The corner list may start elsewhere once the angle has changed, so each input corner is
      // matched with its nearest output corner.
      double best = 1e9;
      for (const cv::Point2f& q : out) best = std::min(best, cv::norm(p - q));
      EXPECT_LT(best, 0.05) << angle;
    }
  }
}

TEST(LegacyMinAreaRect, UprightBoxComesBackAtMinusNinety) {
  const std::vector<cv::Point> box = {{0, 0}, {100, 0}, {100, 50}, {0, 50}};
  const cv::RotatedRect r = mvcam::LegacyMinAreaRect(box);
  // At -90 the width side stands upright, so the box's height of 50 is reported as the width.
  EXPECT_FLOAT_EQ(r.angle, -90);
  EXPECT_FLOAT_EQ(r.size.width, 50);
  EXPECT_FLOAT_EQ(r.size.height, 100);
}

}  // namespace
