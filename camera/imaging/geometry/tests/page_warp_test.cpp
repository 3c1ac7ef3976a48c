/*
 * Exercises the 3 x 3 transform that straightens a photographed page, together with the page size
 * returned beside it. Rendered scenes first go through FindDocumentOutline, whose outline feeds
 * ComputePageWarp; blank frames with a hand-made outline show what happens when there are no edges
 * to find. Apply sends frame points through the transform, and Targets gives the page corners they
 * should reach. On failure the transform is empty and the size is zero.
 */
#include "imaging/geometry/page_warp.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>

#include "imaging/geometry/document_outline.h"
#include "synthetic_page.h"

namespace {

using mvcam_test::Quad;

// Maps one frame point to the page, including the division by the third coordinate that a plain
// matrix product would leave out.
cv::Point2f Apply(const cv::Mat& m, cv::Point2f p) {
  std::vector<cv::Point2f> in{p}, out;
  cv::perspectiveTransform(in, out, m);
  return out[0];
}

// Where each page corner (top left, top right, bottom right, bottom left)
// should land on a W x H page.
Quad Targets(cv::Size size) {
  // The last pixel sits at size - 1, so a 600 x 400 page has its bottom right corner at (599,
  // 399).
  const float w = float(size.width - 1), h = float(size.height - 1);
  return {cv::Point2f(0, 0), cv::Point2f(w, 0), cv::Point2f(w, h), cv::Point2f(0, h)};
}

TEST(ComputePageWarp, TrapezoidPageLandsOnTheTargetRectangle) {
  // A page photographed at a slant: its far edge shorter than its near one.
  struct {
    float angle, keystone;
  } cases[] = {{0, 0.12f}, {8, 0.08f}, {-25, 0.05f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    Quad page = mvcam_test::TurnedPage({800, 600}, {680, 900}, c.angle);
    // The midpoint is taken before either corner moves. Each corner then goes the fraction
    // keystone towards it, so 0.12 shortens the 680 pixel top edge to about 598 while the bottom
    // edge stays at 680.
    const cv::Point2f mid = (page[0] + page[1]) * 0.5f;
    page[0] += (mid - page[0]) * c.keystone;
    page[1] += (mid - page[1]) * c.keystone;
    mvcam_test::Scene scene;
    scene.noise = 2;
    const cv::Mat frame = mvcam_test::RenderScene(scene, {page});
    cv::RotatedRect outline;
    ASSERT_TRUE(mvcam::FindDocumentOutline(outline, 9, 3, 0.2f, 0.01f, frame, 8.0));
    cv::Size size;
    const cv::Mat m = mvcam::ComputePageWarp(outline, size, 9, 0, 0.2f, frame, 8.0, 3);
    ASSERT_FALSE(m.empty());
    const Quad targets = Targets(size);
    for (int k = 0; k < 4; ++k) EXPECT_LT(cv::norm(Apply(m, page[k]) - targets[k]), 2.0) << k;
    // The page's far corners are closer together than its near ones, and
    // both become the page's width.
    EXPECT_NEAR(size.width, cv::norm(page[3] - page[2]), 2);
  }
}

TEST(ComputePageWarp, EdgesBuiltBeforehandGiveTheSameWarp) {
  const Quad page = mvcam_test::TurnedPage({800, 600}, {680, 900}, 12);
  mvcam_test::Scene scene;
  scene.noise = 2;
  const cv::Mat frame = mvcam_test::RenderScene(scene, {page});
  cv::RotatedRect outline;
  ASSERT_TRUE(mvcam::FindDocumentOutline(outline, 9, 3, 0.2f, 0.01f, frame, 8.0));
  // These settings must equal the ones passed to ComputePageWarp below, or the two warps could
  // differ.
  const mvcam::PageEdges edges = mvcam::FindPageEdges(frame, 9, 0.2f, 8.0, 3);
  ASSERT_FALSE(edges.edges.empty());
  cv::Size plain, given;
  const cv::Mat a = mvcam::ComputePageWarp(outline, plain, 9, 0, 0.2f, frame, 8.0, 3);
  const cv::Mat b = mvcam::ComputePageWarp(outline, given, 9, 0, 0.2f, frame, 8.0, 3, &edges);
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(plain, given);
  EXPECT_EQ(cv::norm(a, b, cv::NORM_INF), 0);
  // Edges of nothing, or of unusable arguments, are empty, and no page is
  // built from them.
  EXPECT_TRUE(mvcam::FindPageEdges(cv::Mat(), 9, 0.2f, 8.0, 3).edges.empty());
  // Even apertures, 8 here and 4 in the next check, are refused. A 4 x 4 frame at scale 0.2 would
  // shrink to less than one pixel.
  EXPECT_TRUE(mvcam::FindPageEdges(frame, 8, 0.2f, 8.0, 3).edges.empty());
  EXPECT_TRUE(mvcam::FindPageEdges(frame, 9, 0.2f, 8.0, 4).edges.empty());
  EXPECT_TRUE(mvcam::FindPageEdges(cv::Mat(4, 4, CV_8UC3), 9, 0.2f, 8.0, 3).edges.empty());
  const mvcam::PageEdges none;
  // Supplied edges are used even when they are empty; the usable frame is not searched in their
  // place.
  EXPECT_TRUE(mvcam::ComputePageWarp(outline, given, 9, 0, 0.2f, frame, 8.0, 3, &none).empty());
  EXPECT_EQ(given, cv::Size(0, 0));
}

TEST(ComputePageWarp, InvisibleEdgesFallBackToTheOutline) {
  const cv::Mat blank(1200, 1600, CV_8UC3, cv::Scalar(128, 128, 128));
  for (float angle : {-90.0f, -70.0f, -20.0f}) {
    SCOPED_TRACE(angle);
    const cv::RotatedRect outline({800, 600}, {600, 400}, angle);
    cv::Size size;
    const cv::Mat m = mvcam::ComputePageWarp(outline, size, 9, 0, 0.2f, blank, 8.0, 3);
    ASSERT_EQ(m.size(), cv::Size(3, 3));
    // The check leaves open which side becomes the page's width and compares just the longer and
    // the shorter one.
    EXPECT_NEAR(std::max(size.width, size.height), 600, 1);
    EXPECT_NEAR(std::min(size.width, size.height), 400, 1);
    // Every outline corner lands on a corner of the page.
    cv::Point2f corners[4];
    outline.points(corners);
    const Quad targets = Targets(size);
    for (const cv::Point2f& c : corners) {
      const cv::Point2f p = Apply(m, c);
      double best = 1e9;
      for (const cv::Point2f& t : targets) best = std::min(best, cv::norm(p - t));
      EXPECT_LT(best, 1.5) << c << " -> " << p;
    }
  }
}

TEST(ComputePageWarp, UprightPageStartsAtTheBottomRight) {
  const cv::Mat blank(1200, 1600, CV_8UC1, cv::Scalar(128));
  // At -90 the 400 side stands upright, so the rectangle covers x 500 to 1100 and y 400 to 800,
  // and its points() begin at (1100, 800). That corner must still map to the page's bottom right.
  const cv::RotatedRect outline({800, 600}, {400, 600}, -90);  // 600 wide, 400 high
  cv::Size size;
  const cv::Mat m = mvcam::ComputePageWarp(outline, size, 9, 0, 0.2f, blank, 8.0, 3);
  ASSERT_FALSE(m.empty());
  EXPECT_NEAR(size.width, 600, 1);
  EXPECT_NEAR(size.height, 400, 1);
  const cv::Point2f br = Apply(m, {1100, 800});
  EXPECT_NEAR(br.x, size.width - 1, 1.5);
  EXPECT_NEAR(br.y, size.height - 1, 1.5);
  const cv::Point2f tl = Apply(m, {500, 400});
  EXPECT_NEAR(tl.x, 0, 1.5);
  EXPECT_NEAR(tl.y, 0, 1.5);
}

TEST(ComputePageWarp, MarginCutsOrAddsPixelsOnEachSide) {
  const cv::Mat blank(1200, 1600, CV_8UC1, cv::Scalar(128));
  const cv::RotatedRect outline({800, 600}, {400, 600}, -90);
  cv::Size plain, cut, grown;
  mvcam::ComputePageWarp(outline, plain, 9, 0, 0.2f, blank, 8.0, 3);
  const cv::Mat m = mvcam::ComputePageWarp(outline, cut, 9, 10, 0.2f, blank, 8.0, 3);
  mvcam::ComputePageWarp(outline, grown, 9, -10, 0.2f, blank, 8.0, 3);
  // A margin of 10 comes off both ends of each dimension, so 600 x 400 becomes 580 x 380; a
  // negative margin adds the same amount.
  EXPECT_EQ(cut, plain - cv::Size(20, 20));
  EXPECT_EQ(grown, plain + cv::Size(20, 20));
  // With margin 10 the page's top left corner lands 10 pixels outside.
  const cv::Point2f tl = Apply(m, {500, 400});
  EXPECT_NEAR(tl.x, -10, 1.5);
  EXPECT_NEAR(tl.y, -10, 1.5);
}

TEST(ComputePageWarp, DegenerateGeometryFailsTheStep) {
  const cv::Mat blank(600, 800, CV_8UC1, cv::Scalar(128));
  // Starts non-zero so that the check below can tell a reset to zero from a size that was never
  // written.
  cv::Size size(5, 5);
  // A margin of more than half the page leaves nothing.
  EXPECT_TRUE(mvcam::ComputePageWarp(cv::RotatedRect({400, 300}, {100, 80}, -90), size, 9, 60,
                                     0.2f, blank, 8.0, 3)
                  .empty());
  EXPECT_EQ(size, cv::Size(0, 0));
  // A flat outline has parallel or coinciding sides.
  EXPECT_TRUE(mvcam::ComputePageWarp(cv::RotatedRect({400, 300}, {0, 0}, -90), size, 9, 0,
                                     0.2f, blank, 8.0, 3)
                  .empty());
  EXPECT_TRUE(mvcam::ComputePageWarp(cv::RotatedRect({400, 300}, {100, 80}, -90), size, 9, 0,
                                     0.2f, cv::Mat(), 8.0, 3)
                  .empty());
  EXPECT_TRUE(mvcam::ComputePageWarp(cv::RotatedRect({400, 300}, {100, 80}, -90), size, 8, 0,
                                     0.2f, blank, 8.0, 3)
                  .empty());
  // Comparisons with NaN are false, so a range check has to be phrased to reject it. The 1e30
  // width further down is far beyond what an int pixel count can hold.
  EXPECT_TRUE(mvcam::ComputePageWarp(cv::RotatedRect({NAN, 300}, {100, 80}, -90), size, 9, 0,
                                     0.2f, blank, 8.0, 3)
                  .empty());
  EXPECT_TRUE(mvcam::ComputePageWarp(cv::RotatedRect({400, 300}, {1e30f, 80}, -90), size, 9, 0,
                                     0.2f, blank, 8.0, 3)
                  .empty());
}

}  // namespace
