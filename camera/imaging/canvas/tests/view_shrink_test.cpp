// The preview's own shrink against the image library's resizers it
// stands in for.
#include "imaging/canvas/view_shrink.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace mvcam {
namespace {

// The fixed seed gives the same pixels on every run, so a failing comparison can be repeated.
cv::Mat Noise(int w, int h) {
  cv::Mat m(h, w, CV_8UC3);
  cv::RNG rng(11);
  rng.fill(m, cv::RNG::UNIFORM, 0, 256);
  return m;
}

// minMaxLoc takes a single channel, so the difference is viewed as one; the result is the worst
// value over all three colours.
int MaxDifference(const cv::Mat& a, const cv::Mat& b) {
  double most = 0;
  cv::Mat d;
  cv::absdiff(a, b, d);
  cv::minMaxLoc(d.reshape(1), nullptr, &most);
  return static_cast<int>(most);
}

TEST(ViewShrink, HalvingMatchesTheAreaFilterExactly) {
  // 65 x 49 has an odd last column and row, which halving drops, and 2 x 2 is the case that leaves
  // a single pixel.
  for (const cv::Size size : {cv::Size(64, 48), cv::Size(65, 49), cv::Size(2, 2), cv::Size(2592, 1944)}) {
    const cv::Mat src = Noise(size.width, size.height);
    cv::Mat ours, theirs;
    HalveByAverages(src, ours);
    const cv::Size half(size.width / 2, size.height / 2);
    // The source is cut to even sides first. Without that, 65 to 32 would be a factor slightly
    // over 2 and the area filter would weigh the pixels differently.
    cv::resize(src(cv::Rect(0, 0, half.width * 2, half.height * 2)), theirs, half, 0, 0, cv::INTER_AREA);
    ASSERT_EQ(ours.size(), half);
    EXPECT_EQ(MaxDifference(ours, theirs), 0) << size;
  }
}

TEST(ViewShrink, GreyMatchesTheColourConversionExactly) {
  const cv::Mat src = Noise(700, 300);  // several bands
  cv::Mat ours, theirs;
  BgrToGrey(src, ours);
  cv::cvtColor(src, theirs, cv::COLOR_BGR2GRAY);
  ASSERT_EQ(ours.type(), CV_8UC1);
  EXPECT_EQ(MaxDifference(ours, theirs), 0);
}

TEST(ViewShrink, BilinearStaysWithinOneLevelOfTheLinearResize) {
  const cv::Mat src = Noise(40, 30);
  cv::Mat smooth;
  // Raw noise can jump by up to 255 between neighbours, which would magnify tiny differences in
  // the weights beyond one level.
  cv::GaussianBlur(src, smooth, cv::Size(0, 0), 0.7);
  for (const cv::Size size : {cv::Size(31, 23), cv::Size(40, 30), cv::Size(21, 16), cv::Size(1, 1)}) {
    // The output is allocated beforehand because its size tells StretchBilinear what to produce.
    cv::Mat ours(size, CV_8UC3), theirs;
    StretchBilinear(smooth, ours);
    cv::resize(smooth, theirs, size, 0, 0, cv::INTER_LINEAR);
    EXPECT_LE(MaxDifference(ours, theirs), 1) << size;
  }
}

TEST(ViewShrink, ShrinkHalvesThenStretches) {
  const cv::Mat src = Noise(2592, 1944);
  cv::Mat ours(600, 800, CV_8UC3);
  ASSERT_TRUE(ShrinkByArea(src, ours));
  // 2592 is under twice 1600: one halving, then the linear step.
  cv::Mat half, theirs;
  cv::resize(src, half, cv::Size(1296, 972), 0, 0, cv::INTER_AREA);
  cv::resize(half, theirs, ours.size(), 0, 0, cv::INTER_LINEAR);
  EXPECT_LE(MaxDifference(ours, theirs), 1);
}

TEST(ViewShrink, RefusesGrowthAndOtherPixelKinds) {
  const cv::Mat src = Noise(20, 10);
  // Each target breaks one rule: the first is a single row taller than the source, the second is
  // small enough but has one channel, and the third has no size.
  cv::Mat larger(11, 20, CV_8UC3), grey(5, 5, CV_8UC1), empty;
  EXPECT_FALSE(ShrinkByArea(src, larger));
  EXPECT_FALSE(ShrinkByArea(src, grey));
  EXPECT_FALSE(ShrinkByArea(src, empty));
  // Here the 20 x 11 target does fit into the source, so the four-channel source is the reason for
  // the refusal.
  EXPECT_FALSE(ShrinkByArea(cv::Mat(20, 20, CV_8UC4), larger));
}

}  // namespace
}  // namespace mvcam
