#include "imaging/geometry/median_filter.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace {

TEST(MedianFilter, MatchesOpenCvPixelForPixel) {
  const cv::Size sizes[] = {{518, 388}, {259, 194}, {40, 31}, {7, 300}, {300, 5}};
  for (const cv::Size& size : sizes) {
    cv::Mat picture(size, CV_8UC1);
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
