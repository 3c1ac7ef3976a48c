#include "imaging/geometry/document_outline.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

#include "imaging/geometry/corner_region.h"
#include "imaging/geometry/edge_mask.h"
#include "imaging/geometry/rotated_rect_corners.h"
#include "synthetic_page.h"

namespace {

using mvcam_test::Quad;
using mvcam_test::Scene;

// The arguments of the capture pipeline's cut page.
constexpr int kMedian = 9;
constexpr int kGradient = 3;
constexpr float kScale = 0.2f;
constexpr float kMinArea = 0.03f;
constexpr double kFactor = 8.0;
// Regions come back smaller by the gradient aperture over the scale.
constexpr float kShrink = kGradient / kScale;
// A sheet's corner may lie outside a merged region by the shrink along both
// sides (7.5 x sqrt 2) and what the median filter rounds off the corner.
constexpr double kCornerSlack = 15;

TEST(DocumentOutline, FindsTurnedPageShrunkByTheApertureOverTheScale) {
  for (float angle : {0.0f, 15.0f, -30.0f}) {
    SCOPED_TRACE(angle);
    Scene scene;
    const Quad page = mvcam_test::TurnedPage({800, 600}, {820, 600}, angle);
    const cv::Mat frame = mvcam_test::RenderScene(scene, {page});
    cv::RotatedRect outline;
    ASSERT_TRUE(mvcam::FindDocumentOutline(outline, kMedian, kGradient, kScale, kMinArea, frame,
                                           kFactor));
    EXPECT_GE(outline.angle, -90.0f);
    EXPECT_LT(outline.angle, 0.0f);
    const double error =
        mvcam_test::CornerError(mvcam_test::Inset(page, kShrink / 2), mvcam_test::RectQuad(outline));
    EXPECT_LT(error, 4.0) << outline.center << " " << outline.size << " " << outline.angle;
  }
}

// The outline lies within `tolerance` of the visible page shrunk as regions are.
void ExpectOutline(const cv::RotatedRect& outline, const Quad& page, double tolerance) {
  const double error =
      mvcam_test::CornerError(mvcam_test::Inset(page, kShrink / 2), mvcam_test::RectQuad(outline));
  EXPECT_LT(error, tolerance) << outline.center << " " << outline.size << " " << outline.angle;
}

bool Outline(cv::RotatedRect& outline, const cv::Mat& frame, float minArea = kMinArea) {
  return mvcam::FindDocumentOutline(outline, kMedian, kGradient, kScale, minArea, frame, kFactor);
}

TEST(DocumentOutline, PageTouchingTwoBordersIsFoundByTheFallback) {
  // One page big enough to count as a large corner piece (more than a third
  // of the frame), one small enough to count as an ordinary contour.
  struct {
    cv::Point2f centre;
    cv::Size2f size;
    Quad visible;
  } cases[] = {
      {{450, 350}, {1100, 900}, {cv::Point2f(0, 0), {1000, 0}, {1000, 800}, {0, 800}}},
      {{1350, 1000}, {700, 600}, {cv::Point2f(1000, 700), {1600, 700}, {1600, 1200}, {1000, 1200}}},
  };
  for (const auto& c : cases) {
    Scene scene;
    const cv::Mat frame =
        mvcam_test::RenderScene(scene, {mvcam_test::TurnedPage(c.centre, c.size, 0)});
    std::vector<cv::RotatedRect> regions;
    ASSERT_TRUE(mvcam::FindDocumentRegions(regions, kMedian, kGradient, kScale, kMinArea, frame,
                                           kFactor));
    ASSERT_EQ(regions.size(), 1u);
    // The frame's border stands in for the hidden edges, so only the
    // visible part comes back.
    ExpectOutline(regions[0], c.visible, 12);
  }
}

TEST(DocumentOutline, OverlappingSheetsGiveOneOutline) {
  Scene scene;
  const Quad under = mvcam_test::TurnedPage({650, 550}, {600, 800}, -8);
  const Quad over = mvcam_test::TurnedPage({1000, 650}, {560, 760}, 10);
  const cv::Mat frame = mvcam_test::RenderScene(scene, {under, over});
  std::vector<cv::RotatedRect> regions;
  ASSERT_TRUE(
      mvcam::FindDocumentRegions(regions, kMedian, kGradient, kScale, kMinArea, frame, kFactor));
  ASSERT_EQ(regions.size(), 1u);
  // The outline holds every corner of both sheets.
  cv::Point2f corners[4];
  regions[0].points(corners);
  std::vector<cv::Point2f> polygon(corners, corners + 4);
  for (const Quad* q : {&under, &over})
    for (const cv::Point2f& p : *q)
      EXPECT_GT(cv::pointPolygonTest(polygon, p, true), -kCornerSlack) << p;
}

TEST(DocumentOutline, RegionsWhoseBoxesOverlapByHalfMerge) {
  // A card in the empty corner of a turned sheet's bounding box: two separate
  // contours whose upright boxes overlap by more than half of the card's.
  Scene scene;
  const Quad sheet = mvcam_test::TurnedPage({800, 600}, {620, 860}, 35);
  const Quad card = mvcam_test::TurnedPage({560, 330}, {150, 110}, 0);
  const cv::Mat frame = mvcam_test::RenderScene(scene, {sheet, card});
  std::vector<cv::RotatedRect> regions;
  ASSERT_TRUE(mvcam::FindDocumentRegions(regions, kMedian, kGradient, kScale, 0.0f, frame,
                                         kFactor));
  ASSERT_EQ(regions.size(), 1u);
  cv::Point2f corners[4];
  regions[0].points(corners);
  std::vector<cv::Point2f> polygon(corners, corners + 4);
  for (const cv::Point2f& p : card)
    EXPECT_GT(cv::pointPolygonTest(polygon, p, true), -kCornerSlack) << p;
}

TEST(DocumentOutline, SheetsApartStayApart) {
  Scene scene;
  const Quad left = mvcam_test::TurnedPage({420, 600}, {560, 760}, 5);
  const Quad right = mvcam_test::TurnedPage({1180, 600}, {560, 760}, -5);
  const cv::Mat frame = mvcam_test::RenderScene(scene, {left, right});
  std::vector<cv::RotatedRect> regions;
  ASSERT_TRUE(
      mvcam::FindDocumentRegions(regions, kMedian, kGradient, kScale, kMinArea, frame, kFactor));
  ASSERT_EQ(regions.size(), 2u);
  // Contour order is OpenCV's business: match by position.
  std::sort(regions.begin(), regions.end(),
            [](const cv::RotatedRect& a, const cv::RotatedRect& b) { return a.center.x < b.center.x; });
  ExpectOutline(regions[0], left, 12);
  ExpectOutline(regions[1], right, 12);

  cv::RotatedRect outline;
  ASSERT_TRUE(Outline(outline, frame));
  EXPECT_NEAR(outline.center.x, 800, 6);
  EXPECT_GT(std::max(outline.size.width, outline.size.height), 1250);
}

TEST(DocumentOutline, NothingFoundLeavesTheOutline) {
  Scene scene;
  scene.text = false;
  const cv::Mat blank = mvcam_test::RenderScene(scene, {});
  const cv::RotatedRect before({1, 2}, {3, 4}, -5);
  cv::RotatedRect outline = before;
  EXPECT_FALSE(Outline(outline, blank));
  EXPECT_FALSE(Outline(outline, cv::Mat()));
  EXPECT_EQ(outline.center, before.center);
  EXPECT_EQ(outline.size, before.size);
  EXPECT_EQ(outline.angle, before.angle);
  std::vector<cv::RotatedRect> regions(3);
  EXPECT_FALSE(mvcam::FindDocumentRegions(regions, kMedian, kGradient, kScale, kMinArea, blank,
                                          kFactor));
  EXPECT_TRUE(regions.empty());
}

TEST(DocumentOutline, UnusableAperturesFail) {
  Scene scene;
  const cv::Mat frame =
      mvcam_test::RenderScene(scene, {mvcam_test::TurnedPage({800, 600}, {700, 500}, 0)});
  cv::RotatedRect outline;
  EXPECT_FALSE(mvcam::FindDocumentOutline(outline, 8, 3, kScale, kMinArea, frame, kFactor));
  EXPECT_FALSE(mvcam::FindDocumentOutline(outline, 9, 4, kScale, kMinArea, frame, kFactor));
  EXPECT_FALSE(mvcam::FindDocumentOutline(outline, 9, -1, kScale, kMinArea, frame, kFactor));
  cv::Mat wide;
  frame.convertTo(wide, CV_16UC3);
  EXPECT_FALSE(mvcam::FindDocumentOutline(outline, 9, 3, kScale, kMinArea, wide, kFactor));
}

TEST(DocumentOutline, ScaleBelowOneTenthIsOneTenth) {
  Scene scene;
  const cv::Mat frame =
      mvcam_test::RenderScene(scene, {mvcam_test::TurnedPage({800, 600}, {700, 500}, 20)});
  std::vector<cv::RotatedRect> tenth, twentieth;
  ASSERT_TRUE(mvcam::FindDocumentRegions(tenth, kMedian, kGradient, 0.1f, kMinArea, frame, kFactor));
  ASSERT_TRUE(
      mvcam::FindDocumentRegions(twentieth, kMedian, kGradient, 0.05f, kMinArea, frame, kFactor));
  ASSERT_EQ(tenth.size(), twentieth.size());
  for (size_t i = 0; i < tenth.size(); ++i) {
    EXPECT_EQ(tenth[i].center, twentieth[i].center);
    EXPECT_EQ(tenth[i].size, twentieth[i].size);
    EXPECT_EQ(tenth[i].angle, twentieth[i].angle);
  }
}

TEST(DocumentOutline, FirstSearchNeverUsesLessThanTheFloorArea) {
  Scene scene;
  const cv::Mat frame =
      mvcam_test::RenderScene(scene, {mvcam_test::TurnedPage({800, 600}, {700, 500}, -12)});
  cv::RotatedRect a, b;
  ASSERT_TRUE(Outline(a, frame, 0.01f));
  ASSERT_TRUE(Outline(b, frame, 0.03f));
  EXPECT_EQ(a.center, b.center);
  EXPECT_EQ(a.size, b.size);
  EXPECT_EQ(a.angle, b.angle);
}

TEST(RotatedRectCorners, RoundsHalvesToEvenAndClosesThePolygon) {
  const std::vector<cv::Point> square = mvcam::RotatedRectCorners({{2, 2}, {3, 3}, 0});
  EXPECT_EQ(square, (std::vector<cv::Point>{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}));
  const std::vector<cv::Point> turned = mvcam::RotatedRectCorners({{100, 100}, {40, 20}, 90});
  EXPECT_EQ(turned, (std::vector<cv::Point>{{110, 80}, {110, 120}, {90, 120}, {90, 80}, {110, 80}}));
}

TEST(ChooseRegionRect, FallsBackToTheUprightBoxWhenTheRectangleLeavesIt) {
  const cv::Rect box(10, 20, 100, 50);
  const cv::RotatedRect inside({60, 45}, {90, 40}, -5);
  EXPECT_EQ(mvcam::ChooseRegionRect(inside, box).angle, -5);
  // A diamond whose corners stick out of a small box by more than half its side.
  const cv::Rect small(55, 40, 10, 10);
  const cv::RotatedRect out = mvcam::ChooseRegionRect({{60, 45}, {40, 40}, -45}, small);
  EXPECT_EQ(out.angle, 0);
  EXPECT_EQ(out.center, cv::Point2f(60, 45));
  EXPECT_EQ(out.size, cv::Size2f(10, 10));
}

TEST(ClearBorderEdges, RemovesWhatTouchesTheBorderOnly) {
  cv::Mat mask = cv::Mat::zeros(60, 80, CV_8U);
  cv::rectangle(mask, cv::Rect(0, 10, 30, 5), 255, cv::FILLED);   // touches the left
  cv::line(mask, {29, 14}, {40, 30}, 200, 1);                      // joined to it
  cv::rectangle(mask, cv::Rect(50, 30, 10, 10), 255, cv::FILLED);  // alone inside
  cv::rectangle(mask, cv::Rect(60, 2, 3, 3), 255, cv::FILLED);     // next to the top row
  cv::rectangle(mask, cv::Rect(20, 40, 5, 5), 100, cv::FILLED);    // too weak to spread to
  mask.at<uchar>(59, 79) = 255;
  cv::Mat expected = cv::Mat::zeros(60, 80, CV_8U);
  cv::rectangle(expected, cv::Rect(50, 30, 10, 10), 255, cv::FILLED);
  cv::rectangle(expected, cv::Rect(60, 2, 3, 3), 255, cv::FILLED);
  cv::rectangle(expected, cv::Rect(20, 40, 5, 5), 100, cv::FILLED);
  mvcam::ClearBorderEdges(mask);
  EXPECT_EQ(cv::norm(mask, expected, cv::NORM_INF), 0);
  cv::Mat touching = cv::Mat::zeros(60, 80, CV_8U);
  cv::rectangle(touching, cv::Rect(60, 1, 3, 3), 255, cv::FILLED);  // 8-neighbour of row 0
  mvcam::ClearBorderEdges(touching);
  EXPECT_EQ(cv::countNonZero(touching), 0);
}

TEST(CloseCornerRegion, ClosesAPieceThroughTheFrameCorner) {
  // An arc from the top border to the left border, as the contour of a page
  // corner that reaches out of the frame.
  const std::vector<cv::Point> arc = {{0, 0}, {40, 0}, {40, 30}, {0, 30}};
  cv::Mat mask = cv::Mat::zeros(100, 120, CV_8U);
  ASSERT_TRUE(mvcam::CloseCornerRegion(mask, false, arc));
  EXPECT_EQ(mask.at<uchar>(1, 1), 255);
  EXPECT_EQ(mask.at<uchar>(15, 20), 255);
  EXPECT_EQ(mask.at<uchar>(50, 60), 0);

  // Erase mode clears the same area and a 3-pixel outline around it.
  cv::Mat full(100, 120, CV_8U, cv::Scalar(255));
  ASSERT_TRUE(mvcam::CloseCornerRegion(full, true, arc));
  EXPECT_EQ(full.at<uchar>(15, 20), 0);
  EXPECT_EQ(full.at<uchar>(31, 20), 0);
  EXPECT_EQ(full.at<uchar>(50, 60), 255);

  cv::Mat untouched = cv::Mat::zeros(10, 10, CV_8U);
  EXPECT_FALSE(mvcam::CloseCornerRegion(untouched, false, {}));
  EXPECT_EQ(cv::countNonZero(untouched), 0);
}

TEST(CloseCornerRegion, BottomRightPieceKeepsThePointsBetweenItsEnds) {
  // A quarter ring in the bottom right corner: its ends on the bottom and on
  // the right border, the corner of the frame outside it.
  const int rows = 100, cols = 120;
  std::vector<cv::Point> ring;
  for (int a = 180; a <= 270; a += 10)
    ring.emplace_back(cvRound(119 + 40 * std::cos(a * CV_PI / 180)),
                      cvRound(99 + 40 * std::sin(a * CV_PI / 180)));
  cv::Mat mask = cv::Mat::zeros(rows, cols, CV_8U);
  ASSERT_TRUE(mvcam::CloseCornerRegion(mask, false, ring));
  EXPECT_EQ(mask.at<uchar>(98, 118), 255);  // the frame corner is inside
  EXPECT_EQ(mask.at<uchar>(80, 100), 255);
  EXPECT_EQ(mask.at<uchar>(40, 60), 0);
}
}  // namespace
