/*
 * Compares the project's median filter with cv::medianBlur: on one channel, on several channels in
 * one call, and inside a TBB arena limited to one thread. The infinity norm is the largest single
 * pixel difference, so requiring 0 demands identical pictures. The arena test is built only where
 * the TBB header exists.
 */
#include "imaging/geometry/median_filter.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace {

TEST(MedianFilter, MatchesOpenCvPixelForPixel) {
  // Sizes are width x height. {1, 1} and {300, 5} are smaller than some apertures, so a window
  // there reaches past opposite borders at once.
  const cv::Size sizes[] = {{518, 388}, {259, 194}, {40, 31}, {7, 300}, {300, 5}, {1, 1}, {2, 40}};
  for (const cv::Size& size : sizes) {
    cv::Mat picture(size, CV_8UC1);
    // The upper bound is exclusive, so values run from 0 to 255.
    cv::randu(picture, 0, 256);
    cv::GaussianBlur(picture, picture, cv::Size(0, 0), 1.0);
    for (int aperture : {1, 3, 5, 9, 15}) {
      cv::Mat expected;
      cv::medianBlur(picture, expected, aperture);
      EXPECT_EQ(cv::norm(mvcam::MedianFilter(picture, aperture), expected, cv::NORM_INF), 0)
          << size << " aperture " << aperture;
    }
  }
}

}  // namespace

namespace {

TEST(MedianFilter, SeveralChannelsMatchOpenCvEachOnItsOwn) {
  for (const cv::Size& size : {cv::Size(518, 388), cv::Size(60, 45)}) {
    std::vector<cv::Mat> channels(3);
    // Each channel gets its own random pixels, so a mix-up between channels would show.
    for (cv::Mat& c : channels) {
      c.create(size, CV_8UC1);
      cv::randu(c, 0, 256);
    }
    for (int aperture : {3, 9, 13}) {
      const std::vector<cv::Mat> filtered = mvcam::MedianFilterChannels(channels, aperture);
      ASSERT_EQ(filtered.size(), channels.size());
      for (size_t i = 0; i < channels.size(); ++i) {
        cv::Mat expected;
        cv::medianBlur(channels[i], expected, aperture);
        EXPECT_EQ(cv::norm(filtered[i], expected, cv::NORM_INF), 0) << size << " aperture " << aperture;
      }
    }
  }
  EXPECT_TRUE(mvcam::MedianFilterChannels({}, 9).empty());
}

}  // namespace

#if __has_include(<tbb/task_arena.h>)
#include <tbb/task_arena.h>

namespace {

// A caller kept to one thread (the live outline search) gets the filter
// unsplit, with the same pixels as the striped run.
TEST(MedianFilter, InAOneThreadArenaGivesTheSamePixels) {
  cv::Mat picture(1200, 1600, CV_8UC1);
  cv::randu(picture, 0, 256);
  cv::Mat expected;
  cv::medianBlur(picture, expected, 9);
  cv::Mat filtered;
  tbb::task_arena alone(1);
  // Parallel work started inside execute has just this one thread to run on.
  alone.execute([&] { filtered = mvcam::MedianFilter(picture, 9); });
  EXPECT_EQ(cv::norm(filtered, expected, cv::NORM_INF), 0);
}

}  // namespace
#endif
