/*
 * Checks cutting a page out of rendered desk scenes: the size for a given margin, the white fill
 * beyond the frame, and what happens to the result when there is nothing to cut. Cut and
 * OutlineSize pass the same search settings, so the outline found by one predicts the size cut by
 * the other. Changing the settings in only one of them would break that comparison.
 */
#include "imaging/geometry/cut_page.h"

#include <opencv2/core.hpp>

#include <gtest/gtest.h>

#include "imaging/geometry/document_outline.h"
#include "synthetic_page.h"

namespace {

bool Cut(cv::Mat& result, int margin, const cv::Mat& frame) {
  return mvcam::CutPageAuto(result, margin, 9, 3, 0.2f, 0.03f, frame, 8.0);
}

cv::Size OutlineSize(const cv::Mat& frame) {
  cv::RotatedRect outline;
  EXPECT_TRUE(mvcam::FindDocumentOutline(outline, 9, 3, 0.2f, 0.03f, frame, 8.0));
  // Upright pages come back at -90 with width and height swapped.
  return outline.angle < -45 ? cv::Size(int(outline.size.height), int(outline.size.width))
                             : cv::Size(int(outline.size.width), int(outline.size.height));
}

TEST(CutPageAuto, AppliesTheMarginOnEachSide) {
  mvcam_test::Scene scene;
  const cv::Mat frame =
      mvcam_test::RenderScene(scene, {mvcam_test::TurnedPage({800, 600}, {760, 540}, 0)});
  const cv::Size outline = OutlineSize(frame);
  struct {
    int margin;
    // The margin counts on both opposite sides, so 10 takes 20 off the width and 20 off the
    // height.
    cv::Size size;
  } cases[] = {
      {0, outline},
      {10, outline - cv::Size(20, 20)},
      {-10, outline + cv::Size(20, 20)},
  };
  for (const auto& c : cases) {
    cv::Mat result;
    ASSERT_TRUE(Cut(result, c.margin, frame));
    EXPECT_EQ(result.size(), c.size) << c.margin;
    EXPECT_EQ(result.type(), frame.type());
  }
}

TEST(CutPageAuto, NegativeMarginBeyondTheFrameIsWhite) {
  mvcam_test::Scene scene;
  scene.frame = {900, 700};
  // The page ends 6 pixels before the right edge; a margin of -20 reaches past it.
  const cv::Mat frame =
      mvcam_test::RenderScene(scene, {mvcam_test::TurnedPage({580, 350}, {628, 460}, 0)});
  cv::Mat result;
  ASSERT_TRUE(Cut(result, -20, frame));
  const cv::Mat lastColumn = result.col(result.cols - 1);
  // reshape(1) lays the channels out as separate columns, because countNonZero accepts a single
  // channel only; every channel has to be 255.
  EXPECT_EQ(cv::countNonZero(lastColumn.reshape(1) != 255), 0);
  // The desk strip inside the frame is dark.
  EXPECT_LT(result.at<cv::Vec3b>(result.rows / 2, 3)[0], 120);
}

TEST(CutPageAuto, LeavesTheResultWhenNothingIsLeftOrNothingFound) {
  mvcam_test::Scene scene;
  const cv::Mat frame =
      mvcam_test::RenderScene(scene, {mvcam_test::TurnedPage({800, 600}, {760, 540}, 12)});
  const cv::Mat before(3, 4, CV_8UC1, cv::Scalar(9));
  // Assigning a Mat shares its pixels, so an unchanged data pointer shows that the result was not
  // replaced.
  cv::Mat result = before;
  // The page is found, so the call succeeds even though a margin of 2000 leaves nothing of it.
  EXPECT_TRUE(Cut(result, 2000, frame));
  EXPECT_EQ(result.data, before.data);

  mvcam_test::Scene blank;
  blank.text = false;
  const cv::Mat empty = mvcam_test::RenderScene(blank, {});
  EXPECT_FALSE(Cut(result, 0, empty));
  EXPECT_EQ(result.data, before.data);
  EXPECT_FALSE(Cut(result, 0, cv::Mat()));
}

}  // namespace
