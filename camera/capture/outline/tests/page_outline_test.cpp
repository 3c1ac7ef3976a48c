// Drawing the live page outline into a preview frame.
#include "capture/outline/page_outline.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <vector>

namespace {

TEST(PageOutline, ThresholdIsLowerAboveTheLargestFrameSize) {
  EXPECT_FLOAT_EQ(mvcam::FirstOutlineThreshold(2592, 1944), 0.2f);
  EXPECT_FLOAT_EQ(mvcam::FirstOutlineThreshold(2592, 1945), 0.1f);
  EXPECT_FLOAT_EQ(mvcam::FirstOutlineThreshold(640, 480), 0.2f);
}

// A frame with nothing on it: the whole frame is the outline, and its
// border is drawn 9 pixels thick (lines centred on the edge: 5 inside).
TEST(PageOutline, NothingFoundDrawsTheFrameBorder) {
  const int w = 64, h = 48;
  std::vector<BYTE> grey(w * h * 3, 128);
  mvcam::CBGR24Data frame;
  ASSERT_TRUE(frame.SetData(w, h, grey.data()));
  cv::RotatedRect outline;
  cv::RotatedRect rect = mvcam::DrawPageOutline(frame, &outline, 0.1f, cv::Scalar(0, 255, 0));
  EXPECT_EQ(rect.center, cv::Point2f(32, 24));
  EXPECT_EQ(rect.size, cv::Size2f(64, 48));
  EXPECT_EQ(rect.angle, 0);
  EXPECT_EQ(outline.size, rect.size);
  cv::Mat image = frame.ToImage();
  EXPECT_EQ(image.at<cv::Vec3b>(0, 30), cv::Vec3b(0, 255, 0));
  EXPECT_EQ(image.at<cv::Vec3b>(4, 30), cv::Vec3b(0, 255, 0));
  EXPECT_EQ(image.at<cv::Vec3b>(24, 63), cv::Vec3b(0, 255, 0));
  EXPECT_EQ(image.at<cv::Vec3b>(24, 32), cv::Vec3b(128, 128, 128));  // the inside untouched

  std::vector<BYTE> again(w * h * 3, 128);
  frame.SetData(w, h, again.data());
  std::vector<cv::RotatedRect> regions;
  auto list = mvcam::DrawPageRegions(frame, &regions, 0.1f, cv::Scalar(255, 0, 0));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(regions.size(), 1u);
  EXPECT_EQ(list[0].size, cv::Size2f(64, 48));
  EXPECT_EQ(frame.ToImage().at<cv::Vec3b>(47, 10), cv::Vec3b(255, 0, 0));

  mvcam::CBGR24Data empty;
  EXPECT_EQ(mvcam::DrawPageOutline(empty, &outline, 0.1f, cv::Scalar(0, 255, 0)).size,
            cv::Size2f(0, 0));
  EXPECT_TRUE(mvcam::DrawPageRegions(empty, &regions, 0.1f, cv::Scalar(0, 255, 0)).empty());
}

}  // namespace
