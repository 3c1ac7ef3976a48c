// The outline found on a page: built when the page geometry is part of
// the tree.
#include "capture/outline/page_outline.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace {

TEST(PageOutline, APageOnADeskIsOutlined) {
  cv::Mat desk(480, 640, CV_8UC3, cv::Scalar(40, 40, 40));
  cv::rectangle(desk, cv::Rect(150, 100, 300, 260), cv::Scalar(240, 240, 240), cv::FILLED);
  mvcam::CBGR24Data frame;
  ASSERT_TRUE(frame.SetData(640, 480, desk.data));
  cv::RotatedRect outline;
  mvcam::DrawPageOutline(frame, &outline, 0.1f, cv::Scalar(0, 255, 0));
  EXPECT_NEAR(outline.center.x, 300, 10);
  EXPECT_NEAR(outline.center.y, 230, 10);
  EXPECT_LT(outline.size.area(), 640 * 480 * 0.5);
  // Green lines near the page's edge, not along the frame's border.
  EXPECT_EQ(frame.ToImage().at<cv::Vec3b>(0, 320), cv::Vec3b(40, 40, 40));
}

}  // namespace
