// The capture's perspective correction on desk photos with known corners:
// every scene's page comes out with its corners within 1.5 % of the page's
// diagonal and its proportions within 2 %. The frames are a document
// camera's 2592 x 1944: the page search reduces every frame to a fifth, so
// a smaller frame leaves a faint edge fewer pixels than a capture has.
#include <gtest/gtest.h>

#include <cmath>

#include "desk_scene.h"
#include "imaging/geometry/document_outline.h"
#include "imaging/geometry/page_warp.h"

namespace {

TEST(PageCutAccuracy, EveryDeskSceneIsCutToItsCornersAndProportions) {
  for (const mvcam_test::DeskScene& scene : mvcam_test::PageCutScenes()) {
    SCOPED_TRACE(scene.name);
    const mvcam_test::DeskPhoto photo = mvcam_test::RenderDeskScene(scene);
    cv::RotatedRect outline;
    ASSERT_TRUE(mvcam::FindDocumentOutline(outline, 9, 3, 0.2f, 0.01f, photo.frame, 8.0));
    cv::Size size;
    const cv::Mat transform = mvcam::ComputePageWarp(outline, size, 9, 0, 0.2f, photo.frame, 8.0, 3);
    const mvcam_test::CutFigures figures = mvcam_test::MeasureCut(transform, size, photo, scene.sheet);
    EXPECT_LT(figures.cornerError, 0.015);
    EXPECT_LT(figures.proportionError, 0.02);
  }
}

// One side faint (the desk beside it as pale as the paper, or in shadow):
// the side is placed from the other three, not left on the print or the
// desk, and every corner comes within 1.5 % of the page's diagonal.
TEST(PageCutAccuracy, AFaintSideIsPlacedFromTheOtherThree) {
  for (const mvcam_test::DeskScene& scene : mvcam_test::FaintEdgeScenes()) {
    SCOPED_TRACE(scene.name);
    const mvcam_test::DeskPhoto photo = mvcam_test::RenderDeskScene(scene);
    cv::RotatedRect outline;
    ASSERT_TRUE(mvcam::FindDocumentOutline(outline, 9, 3, 0.2f, 0.01f, photo.frame, 8.0));
    cv::Size size;
    const cv::Mat transform = mvcam::ComputePageWarp(outline, size, 9, 0, 0.2f, photo.frame, 8.0, 3);
    const mvcam_test::CutFigures figures = mvcam_test::MeasureCut(transform, size, photo, scene.sheet);
    EXPECT_LT(figures.cornerError, 0.015);
  }
}

// A camera square above the page sees no perspective: the figures are
// those of the sheet, whichever way it is turned.
TEST(PageCutAccuracy, SceneCornersFollowTheCamera) {
  mvcam_test::DeskScene scene;
  scene.frame = cv::Size(800, 600);
  scene.sheet = cv::Size2f(200, 100);
  scene.fill = 0.5f;
  const mvcam_test::DeskPhoto flat = mvcam_test::RenderDeskScene(scene);
  EXPECT_NEAR(cv::norm(flat.corners[1] - flat.corners[0]), 300, 0.5);  // 0.5 x 600
  EXPECT_NEAR(cv::norm(flat.corners[3] - flat.corners[0]), 150, 0.5);
  EXPECT_NEAR(flat.corners[0].x, 399.5 - 150, 0.5);
  scene.pitch = 10;
  const mvcam_test::DeskPhoto leaning = mvcam_test::RenderDeskScene(scene);
  // The top and bottom edges lie at different distances: one is shorter.
  const double top = cv::norm(leaning.corners[1] - leaning.corners[0]);
  const double bottom = cv::norm(leaning.corners[2] - leaning.corners[3]);
  EXPECT_GT(std::fabs(top - bottom), 0.02 * top);
}

}  // namespace
