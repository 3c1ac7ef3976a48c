#include "imaging/geometry/edge_mask.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace {

// The edge mask of a reduced frame with the pipeline's apertures.
cv::Mat Edges(const cv::Mat& reduced) { return mvcam::BuildEdgeMask(reduced, 9, 3, 8.0); }

TEST(BuildEdgeMask, KeepsSharpStepsAndDropsSoftRamps) {
  // Left: a sharp step. Right: the same change spread over 24 pixels, as
  // across the penumbra of a shadow (120 frame pixels at scale 0.2).
  cv::Mat reduced(200, 300, CV_8UC3, cv::Scalar(60, 60, 60));
  reduced.colRange(50, 150).setTo(cv::Scalar(200, 200, 200));
  for (int x = 150; x < 300; ++x) {
    const int ramp = std::clamp((x - 200) * 140 / 24, 0, 140);
    reduced.col(x).setTo(cv::Scalar::all(60 + 140 - ramp));
  }
  const cv::Mat mask = Edges(reduced);
  EXPECT_GT(cv::countNonZero(mask.colRange(47, 53)), 150);   // the step at 50
  EXPECT_EQ(cv::countNonZero(mask.colRange(195, 230)), 0);   // the ramp
}

TEST(SolidAreas, KeepsLoopsAndDropsLinesRunningIntoThem) {
  cv::Mat mask = cv::Mat::zeros(240, 320, CV_8U);
  cv::rectangle(mask, cv::Rect(80, 60, 140, 110), 255, 2);  // a sheet's outline
  cv::line(mask, {0, 20}, {319, 200}, 255, 2);              // a shadow's edge across it
  const cv::Mat solid = mvcam::SolidAreas(mask, 4);
  EXPECT_EQ(solid.at<uchar>(115, 150), 255);  // inside the sheet
  EXPECT_EQ(solid.at<uchar>(60, 150), 255);   // its outline
  EXPECT_EQ(solid.at<uchar>(45, 44), 0);      // the shadow's edge outside it
  EXPECT_EQ(solid.at<uchar>(189, 300), 0);
}

TEST(SolidAreas, SmallGapsDoNotOpenALoop) {
  cv::Mat mask = cv::Mat::zeros(240, 320, CV_8U);
  cv::rectangle(mask, cv::Rect(80, 60, 140, 110), 255, 2);
  mask(cv::Rect(140, 58, 5, 6)).setTo(0);  // a 5-pixel gap in the top side
  EXPECT_EQ(mvcam::SolidAreas(mask, 4).at<uchar>(115, 150), 255);
}

TEST(SolidAreas, PartsRunningOutOfTheFrameAreNotSolid) {
  cv::Mat mask = cv::Mat::zeros(240, 320, CV_8U);
  cv::rectangle(mask, cv::Rect(-50, -50, 200, 150), 255, 2);  // cut by two borders
  cv::rectangle(mask, cv::Rect(200, 100, 100, 100), 255, 2);  // whole, 20 from the right
  const cv::Mat solid = mvcam::SolidAreas(mask, 4);
  EXPECT_EQ(solid.at<uchar>(40, 60), 0);
  EXPECT_EQ(solid.at<uchar>(150, 250), 255);
  // Nothing survives at the border.
  EXPECT_EQ(cv::countNonZero(solid.row(0)) + cv::countNonZero(solid.col(0)) +
                cv::countNonZero(solid.row(239)) + cv::countNonZero(solid.col(319)),
            0);
}

}  // namespace
