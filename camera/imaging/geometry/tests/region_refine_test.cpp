#include "imaging/geometry/region_refine.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "synthetic_page.h"

namespace {

using mvcam_test::Quad;

constexpr float kScale = 0.2f;

mvcam::RegionReach Reach() {
  mvcam::RegionReach reach;
  reach.inward = 5 / kScale;
  reach.outside = 2 / kScale;
  reach.slack = 2 / kScale;
  reach.shrink = 1.5f / kScale;
  return reach;
}

std::vector<cv::Point2f> Points(const Quad& q) { return {q.begin(), q.end()}; }

TEST(RefineRegion, MovesSidesOntoThePageEdgesAndTurnsToThePage) {
  mvcam_test::Scene scene;
  const Quad page = mvcam_test::TurnedPage({800, 600}, {700, 500}, 10);
  const cv::Mat frame = mvcam_test::RenderScene(scene, {page});
  // A rectangle 6 pixels too large on every side and turned 1 degree off,
  // made from an outline that runs a pixel outside the page's edges, as the
  // outer side of an edge band does.
  const cv::RotatedRect rough({800, 600}, {712, 512}, 11);
  const std::vector<cv::Point2f> outline = Points(mvcam_test::Inset(page, -1));
  const cv::RotatedRect refined = mvcam::RefineRegion(frame, rough, outline, Reach());
  const Quad expected = mvcam_test::Inset(page, Reach().shrink);
  EXPECT_LT(mvcam_test::CornerError(expected, mvcam_test::RectQuad(refined)), 1.5)
      << refined.center << refined.size << refined.angle;
}

TEST(RefineRegion, NeverCutsOffWhatTheOutlineReachesTo) {
  mvcam_test::Scene scene;
  const Quad page = mvcam_test::TurnedPage({800, 600}, {700, 500}, 0);
  const cv::Mat frame = mvcam_test::RenderScene(scene, {page});
  // The region also holds a point 40 pixels above the sheet's top edge, as
  // a second sheet's corner would be: the top side stays up there.
  const cv::RotatedRect rough({800, 580}, {700, 540}, 0);
  std::vector<cv::Point2f> outline = Points(page);
  outline.emplace_back(800, 310);
  const cv::RotatedRect refined = mvcam::RefineRegion(frame, rough, outline, Reach());
  const float top = refined.center.y - refined.size.height / 2;
  EXPECT_NEAR(top, 310 + Reach().shrink, 1.0);
  const float bottom = refined.center.y + refined.size.height / 2;
  EXPECT_NEAR(bottom, 850 - Reach().shrink, 1.5);
}

TEST(RefineRegion, SidesWithoutAnEdgeStayOnTheOutline) {
  const cv::Mat blank(1200, 1600, CV_8UC3, cv::Scalar(90, 90, 90));
  const cv::RotatedRect rough({800, 600}, {700, 500}, -30);
  const cv::RotatedRect refined =
      mvcam::RefineRegion(blank, rough, Points(mvcam_test::RectQuad(rough)), Reach());
  EXPECT_NEAR(refined.size.width, 700 - 2 * Reach().shrink, 0.01);
  EXPECT_NEAR(refined.size.height, 500 - 2 * Reach().shrink, 0.01);
  EXPECT_NEAR(refined.center.x, 800, 0.01);
  EXPECT_FLOAT_EQ(refined.angle, -30);
}

}  // namespace
