// Page-change detection through the session: the checks, start, query and
// stop, and the slot's stop ending the thread.
#include "api/frame/error_codes.h"
#include "session_fixture.h"

#include <opencv2/imgproc.hpp>

#include <chrono>
#include <thread>

namespace mvcam {
namespace {

// A camera frame with a white sheet lying still on a dark desk.
cv::Mat SheetOnDesk() {
  cv::Mat desk(960, 1280, CV_8UC3, cv::Scalar(45, 50, 55));
  cv::RotatedRect sheet(cv::Point2f(640, 480), cv::Size2f(560, 760), 8);
  cv::Point2f corners[4];
  sheet.points(corners);
  std::vector<cv::Point> polygon(corners, corners + 4);
  cv::fillConvexPoly(desk, polygon, cv::Scalar(235, 238, 240));
  return desk;
}

int WaitForStatus(CMVCameraInterfacePrivate& session, int wanted) {
  int status = -1;
  for (int i = 0; i < 300; ++i) {
    status = session.DetectDocPage(0, 2, 0);
    if (status == wanted) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status;
}

TEST_F(SessionTest, PageDetectionChecksDeviceAndSlot) {
  CMVCameraInterfacePrivate& session = Discovered();
  EXPECT_EQ(session.DetectDocPage(1, 2, 0), err::kBadDevice);
  EXPECT_EQ(session.DetectDocPage(2, 1, 5), err::kBadDevice);
  EXPECT_EQ(session.DetectDocPage(0, 2, 0), err::kNotStarted);
  EXPECT_EQ(session.DetectDocPage(3, 1, 5), err::kNotStarted);
  ASSERT_EQ(session.StartSlot(0, Window(5)), 0);
  EXPECT_EQ(session.DetectDocPage(0, 2, 0), -1);  // not running yet
  EXPECT_EQ(session.DetectDocPage(0, 7, 0), err::kPageDetect);
  EXPECT_EQ(session.DetectDocPage(0, 0, 0), 0);   // nothing to stop
}

TEST_F(SessionTest, PageAtRestGivesOneThenTwo) {
  scripted::HolderScript script;
  script.displayFrame = SheetOnDesk();
  scripted::SetHolderScript(script);
  CMVCameraInterfacePrivate& session = Discovered();
  ASSERT_EQ(session.StartSlot(0, Window(5)), 0);
  ASSERT_EQ(session.DetectDocPage(3, 1, 100), 0);
  EXPECT_EQ(session.DetectDocPage(0, 1, 1), 0);  // runs already: kept
  EXPECT_EQ(WaitForStatus(session, 2), 2);
  EXPECT_EQ(session.DetectDocPage(0, 0, 0), 0);
  EXPECT_EQ(session.DetectDocPage(0, 2, 0), -1);
}

TEST_F(SessionTest, EmptyDeskGivesNoPage) {
  scripted::HolderScript script;
  script.displayFrame = cv::Mat(960, 1280, CV_8UC3, cv::Scalar(45, 50, 55));
  scripted::SetHolderScript(script);
  CMVCameraInterfacePrivate& session = Discovered();
  ASSERT_EQ(session.StartSlot(0, Window(5)), 0);
  ASSERT_EQ(session.DetectDocPage(0, 1, 200), 0);
  // -1 until the thread has looked at its first frame; a busy machine can
  // take longer than a few milliseconds to get there.
  EXPECT_EQ(WaitForStatus(session, 0), 0);
  // Stopping the slot stops the detection before the holder goes.
  EXPECT_EQ(session.StopSlot(0), 0);
  ASSERT_EQ(session.StartSlot(0, Window(5)), 0);
  EXPECT_EQ(session.DetectDocPage(0, 2, 0), -1);
}

}  // namespace
}  // namespace mvcam
