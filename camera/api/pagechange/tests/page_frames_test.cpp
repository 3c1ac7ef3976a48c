// The per-frame questions of the page-change detection and the status it
// keeps from cycle to cycle.
#include "api/pagechange/page_frames.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace {

using mvcam::FramesMatch;
using mvcam::HasDocumentPage;
using mvcam::PageStatus;

TEST(FramesMatch, CountsPixelsChangedByMoreThanFifty) {
  cv::Mat base(20, 20, CV_8UC3, cv::Scalar(100, 100, 100));
  EXPECT_TRUE(FramesMatch(base, base.clone()));
  EXPECT_FALSE(FramesMatch(cv::Mat(), base));
  EXPECT_FALSE(FramesMatch(base, cv::Mat()));
  EXPECT_FALSE(FramesMatch(base, cv::Mat(20, 20, CV_8UC1, cv::Scalar(100))));
  EXPECT_FALSE(FramesMatch(base, cv::Mat(20, 21, CV_8UC3, cv::Scalar(100, 100, 100))));

  // 20 of 400 pixels (5 %) changed in one channel: still the same picture.
  cv::Mat changed = base.clone();
  for (int i = 0; i < 20; ++i) changed.at<cv::Vec3b>(i, 0)[2] = 200;
  EXPECT_TRUE(FramesMatch(base, changed));
  changed.at<cv::Vec3b>(0, 1)[1] = 0;  // one more, another channel
  EXPECT_FALSE(FramesMatch(base, changed));

  // A change of exactly 50 does not count.
  cv::Mat shifted(20, 20, CV_8UC3, cv::Scalar(150, 50, 100));
  EXPECT_TRUE(FramesMatch(base, shifted));
  EXPECT_FALSE(FramesMatch(base, cv::Mat(20, 20, CV_8UC3, cv::Scalar(151, 100, 100))));
}

mvcam::OutlineFinder FixedOutline(float width, float height, bool found = true) {
  return [=](cv::RotatedRect& outline, const cv::Mat&) {
    outline = cv::RotatedRect(cv::Point2f(50, 50), cv::Size2f(width, height), -10);
    return found;
  };
}

TEST(HasDocumentPage, NeedsMoreThanFourPercentOfTheFrame) {
  cv::Mat frame(100, 100, CV_8UC3, cv::Scalar::all(0));
  EXPECT_FALSE(HasDocumentPage(frame, FixedOutline(20, 20)));  // exactly 4 %
  EXPECT_TRUE(HasDocumentPage(frame, FixedOutline(20, 20.1f)));
  EXPECT_FALSE(HasDocumentPage(frame, FixedOutline(90, 90, false)));
  EXPECT_FALSE(HasDocumentPage(cv::Mat(), FixedOutline(90, 90)));
}

// A white sheet on a dark desk, as the camera's 0.2 shrink hands it to
// the outline search.
TEST(HasDocumentPage, FindsASheetInAShrunkCameraFrame) {
  for (int scale : {1, 2}) {
    cv::Mat desk(480 * scale, 640 * scale, CV_8UC3, cv::Scalar(45, 50, 55));
    EXPECT_FALSE(HasDocumentPage(mvcam::ShrinkForDetection(desk), mvcam::DefaultOutlineFinder()));
    cv::RotatedRect sheet(cv::Point2f(320.f * scale, 240.f * scale), cv::Size2f(260.f * scale, 360.f * scale), 6);
    cv::Point2f corners[4];
    sheet.points(corners);
    std::vector<cv::Point> polygon(corners, corners + 4);
    cv::fillConvexPoly(desk, polygon, cv::Scalar(235, 238, 240));
    EXPECT_TRUE(HasDocumentPage(mvcam::ShrinkForDetection(desk), mvcam::DefaultOutlineFinder())) << scale;
  }
}

TEST(DetectionPeriod, FollowsTheRate) {
  EXPECT_EQ(mvcam::DetectionPeriodMs(0), 1000);
  EXPECT_EQ(mvcam::DetectionPeriodMs(-4), 1000);
  EXPECT_EQ(mvcam::DetectionPeriodMs(1), 1000);
  EXPECT_EQ(mvcam::DetectionPeriodMs(3), 333);
  EXPECT_EQ(mvcam::DetectionPeriodMs(1001), 0);
}

TEST(PageStatus, RestThenStayThenGone) {
  PageStatus s;
  struct {
    bool present, still;
    int status;
  } cycles[] = {
      {false, false, 0},  // empty desk, first frame
      {false, true, 0},   // empty desk, still
      {true, false, 0},   // page coming in: status stays
      {true, true, 1},    // first still cycle
      {true, true, 2},    // still again
      {true, false, 2},   // moved: the last status stays
      {true, true, 1},    // at rest again
      {false, true, 0},   // taken away
      {true, true, 2},    // present and the previous frame was still too
  };
  for (const auto& c : cycles) EXPECT_EQ(s.Update(c.present, c.still), c.status);
}

}  // namespace
