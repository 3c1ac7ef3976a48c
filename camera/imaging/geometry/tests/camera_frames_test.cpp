// The page finder on frames as document cameras deliver them: desks of
// every shade, wood grain, light falling off towards a corner, shadows of
// the camera arm or a hand, sensor noise, a lens slightly out of focus and
// pages not quite square to the camera. The capture pipeline's arguments
// throughout.
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <string>

#include "imaging/geometry/document_outline.h"
#include "imaging/geometry/page_warp.h"
#include "synthetic_page.h"

namespace {

using mvcam_test::Quad;
using mvcam_test::Scene;

struct Frame {
  std::string what;
  Scene scene;
  Quad page;
};

// Top edge of the page shorter than the bottom one by `keystone` of it, as
// when the camera looks at the desk at a slant.
Quad Slanted(Quad q, float keystone) {
  const cv::Point2f mid = (q[0] + q[1]) * 0.5f;
  q[0] += (mid - q[0]) * keystone;
  q[1] += (mid - q[1]) * keystone;
  return q;
}

std::vector<Frame> Frames() {
  std::vector<Frame> frames;
  {
    Frame f{"dark desk, turned", {}, mvcam_test::TurnedPage({800, 600}, {700, 990}, 17)};
    f.scene.noise = 2;
    frames.push_back(f);
  }
  {
    Frame f{"light desk, low contrast", {}, mvcam_test::TurnedPage({820, 590}, {1000, 707}, -9)};
    f.scene.desk = {185, 190, 195};
    f.scene.noise = 1.5;
    f.scene.blur = 0.7;
    frames.push_back(f);
  }
  {
    Frame f{"wood desk, slanted", {}, Slanted(mvcam_test::TurnedPage({790, 610}, {680, 960}, -22), 0.1f)};
    f.scene.desk = {60, 100, 150};
    f.scene.deskTexture = true;
    f.scene.noise = 3;
    frames.push_back(f);
  }
  {
    Frame f{"light falling off", {}, Slanted(mvcam_test::TurnedPage({800, 600}, {1050, 740}, 31), 0.05f)};
    f.scene.desk = {120, 125, 135};
    f.scene.lightFalloff = 0.45;
    f.scene.noise = 2.5;
    f.scene.blur = 1.2;
    frames.push_back(f);
  }
  {
    Frame f{"soft shadow across page and desk", {}, mvcam_test::TurnedPage({800, 600}, {720, 1000}, 12)};
    f.scene.desk = {170, 175, 180};
    f.scene.shadowFrom = {300, 0};
    f.scene.shadowTo = {1300, 1200};
    f.scene.shadowDepth = 0.45;
    f.scene.shadowSoftness = 90;
    f.scene.noise = 2;
    frames.push_back(f);
  }
  {
    Frame f{"hard shadow edge running into the page", {}, Slanted(mvcam_test::TurnedPage({760, 620}, {990, 700}, -6), 0.06f)};
    f.scene.desk = {150, 150, 160};
    f.scene.shadowFrom = {1500, 0};
    f.scene.shadowTo = {900, 1200};
    f.scene.shadowDepth = 0.5;
    f.scene.shadowSoftness = 12;
    f.scene.noise = 1;
    frames.push_back(f);
  }
  {
    Frame f{"shadow over one corner", {}, mvcam_test::TurnedPage({820, 600}, {700, 990}, -15)};
    f.scene.desk = {80, 90, 95};
    f.scene.shadowFrom = {0, 700};
    f.scene.shadowTo = {900, 1200};
    f.scene.shadowDepth = 0.55;
    f.scene.shadowSoftness = 40;
    frames.push_back(f);
  }
  return frames;
}

TEST(CameraFrames, OutlineHoldsThePageAndLittleElse) {
  for (const Frame& f : Frames()) {
    SCOPED_TRACE(f.what);
    const cv::Mat frame = mvcam_test::RenderScene(f.scene, {f.page});
    cv::RotatedRect outline;
    ASSERT_TRUE(mvcam::FindDocumentOutline(outline, 9, 3, 0.2f, 0.01f, frame, 8.0));
    // Every page corner within the 15-pixel shrink (7.5 on both sides of
    // a corner) and a little more; the outline no more than 5 % larger
    // than the page's own rectangle shrunk the same way.
    cv::Point2f c[4];
    outline.points(c);
    const std::vector<cv::Point2f> polygon(c, c + 4);
    for (const cv::Point2f& p : f.page) EXPECT_GT(cv::pointPolygonTest(polygon, p, true), -14) << p;
    cv::RotatedRect page = cv::minAreaRect(std::vector<cv::Point2f>(f.page.begin(), f.page.end()));
    page.size -= cv::Size2f(15, 15);
    EXPECT_LT(outline.size.area(), 1.05 * page.size.area());
  }
}

TEST(CameraFrames, PerspectiveCorrectionPutsThePageCornersOnTheCorners) {
  for (const Frame& f : Frames()) {
    SCOPED_TRACE(f.what);
    const cv::Mat frame = mvcam_test::RenderScene(f.scene, {f.page});
    cv::RotatedRect outline;
    ASSERT_TRUE(mvcam::FindDocumentOutline(outline, 9, 3, 0.2f, 0.01f, frame, 8.0));
    cv::Size size;
    const cv::Mat m = mvcam::ComputePageWarp(outline, size, 9, 0, 0.2f, frame, 8.0, 3);
    ASSERT_FALSE(m.empty());
    std::vector<cv::Point2f> corners(f.page.begin(), f.page.end()), mapped;
    cv::perspectiveTransform(corners, mapped, m);
    const float w = float(size.width - 1), h = float(size.height - 1);
    const Quad targets = {cv::Point2f(0, 0), cv::Point2f(w, 0), cv::Point2f(w, h), cv::Point2f(0, h)};
    EXPECT_LT(mvcam_test::CornerError(targets, {mapped[0], mapped[1], mapped[2], mapped[3]}), 2.0);
  }
}

}  // namespace
