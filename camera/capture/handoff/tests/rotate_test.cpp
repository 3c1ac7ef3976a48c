// Turns by multiples of 90 degrees, of pictures and of BGR buffers.
#include "capture/handoff/rotate_image.h"
#include "capture/handoff/rotate_point.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <vector>

namespace {

// A 4 x 2 picture whose pixel (x, y) is (x, y, 10 x + y).
cv::Mat Numbered(int cols, int rows) {
  cv::Mat m(rows, cols, CV_8UC3);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x) m.at<cv::Vec3b>(y, x) = cv::Vec3b(x, y, 10 * x + y);
  return m;
}

TEST(RotateImage, QuarterTurnIsClockwiseAndSwapsTheSides) {
  cv::Mat src = Numbered(4, 2);
  cv::Mat r = mvcam::RotateImage(src, 90);
  ASSERT_EQ(r.cols, 2);
  ASSERT_EQ(r.rows, 4);
  EXPECT_EQ(r.at<cv::Vec3b>(0, 1), src.at<cv::Vec3b>(0, 0));  // top-left lands top-right
  EXPECT_EQ(r.at<cv::Vec3b>(3, 0), src.at<cv::Vec3b>(1, 3));
  cv::Mat half = mvcam::RotateImage(src, 180);
  ASSERT_EQ(half.size(), src.size());
  EXPECT_EQ(half.at<cv::Vec3b>(1, 3), src.at<cv::Vec3b>(0, 0));
  cv::Mat back = mvcam::RotateImage(src, 270);
  ASSERT_EQ(back.cols, 2);
  EXPECT_EQ(back.at<cv::Vec3b>(3, 0), src.at<cv::Vec3b>(0, 0));  // top-left lands bottom-left
}

TEST(RotateImage, OtherAnglesAsWritten) {
  cv::Mat src = Numbered(4, 2);
  EXPECT_TRUE(mvcam::RotateImage(src, 45).empty());
  EXPECT_TRUE(mvcam::RotateImage(cv::Mat(), 90).empty());
  cv::Mat copy = mvcam::RotateImage(src, 0);
  EXPECT_NE(copy.data, src.data);
  EXPECT_EQ(cv::norm(copy, src, cv::NORM_INF), 0);
  // 360 is no turn; 450 turns about the origin without moving back, so
  // only the first column survives, as written.
  EXPECT_EQ(cv::norm(mvcam::RotateImage(src, 360), src, cv::NORM_INF), 0);
  cv::Mat odd = mvcam::RotateImage(src, 450);
  ASSERT_EQ(odd.size(), cv::Size(2, 4));
  EXPECT_EQ(odd.at<cv::Vec3b>(0, 0), src.at<cv::Vec3b>(0, 0));
  EXPECT_EQ(odd.at<cv::Vec3b>(1, 1), cv::Vec3b(0, 0, 0));
}

TEST(RotateBgrBuffer, ByTheRemainderOf360) {
  const int w = 3, h = 2;
  std::vector<BYTE> src(w * h * 3), dst(w * h * 3);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<BYTE>(i);
  ASSERT_TRUE(mvcam::RotateBgrBuffer(180, w, h, src.data(), dst.data()));
  EXPECT_EQ(std::vector<BYTE>(dst.begin(), dst.begin() + 3), std::vector<BYTE>({15, 16, 17}));
  EXPECT_EQ(std::vector<BYTE>(dst.end() - 3, dst.end()), std::vector<BYTE>({0, 1, 2}));
  EXPECT_FALSE(mvcam::RotateBgrBuffer(-90, w, h, src.data(), dst.data()));
  EXPECT_FALSE(mvcam::RotateBgrBuffer(45, w, h, src.data(), dst.data()));
  EXPECT_FALSE(mvcam::RotateBgrBuffer(90, w, h, nullptr, dst.data()));

  std::vector<BYTE> quarter(dst.size()), again(dst.size());
  ASSERT_TRUE(mvcam::RotateBgrBuffer(90, w, h, src.data(), quarter.data()));
  ASSERT_TRUE(mvcam::RotateBgrBuffer(450, w, h, src.data(), again.data()));
  EXPECT_EQ(quarter, again);
  // The result is h x w: its top-right pixel is the source's top-left.
  cv::Mat turned(w, h, CV_8UC3, quarter.data());
  EXPECT_EQ(turned.at<cv::Vec3b>(0, h - 1), cv::Vec3b(0, 1, 2));
  // It is the picture warp's quarter turn.
  cv::Mat viaImage = mvcam::RotateImage(cv::Mat(h, w, CV_8UC3, src.data()), 90);
  EXPECT_EQ(cv::norm(viaImage, turned, cv::NORM_INF), 0);
  std::vector<BYTE> left(dst.size());
  ASSERT_TRUE(mvcam::RotateBgrBuffer(270, w, h, src.data(), left.data()));
  cv::Mat viaImage270 = mvcam::RotateImage(cv::Mat(h, w, CV_8UC3, src.data()), 270);
  EXPECT_EQ(cv::norm(viaImage270, cv::Mat(w, h, CV_8UC3, left.data()), cv::NORM_INF), 0);
}

TEST(RotatePointAboutRect, TurnsAndRoundsHalfUp) {
  cv::RotatedRect rect(cv::Point2f(10, 20), cv::Size2f(8, 4), 90);
  EXPECT_EQ(mvcam::RotatePointAboutRect(rect, cv::Point2f(14, 22)), cv::Point(8, 24));
  rect.angle = 0;
  EXPECT_EQ(mvcam::RotatePointAboutRect(rect, cv::Point2f(6.4f, 17.5f)), cv::Point(6, 18));
  rect.angle = -30;
  cv::Point p = mvcam::RotatePointAboutRect(rect, cv::Point2f(14, 20));
  EXPECT_EQ(p, cv::Point(13, 18));  // 10 + 4 cos 30 = 13.46, 20 - 4 sin 30 = 18
}

}  // namespace
