// EnhanceColorDocument on lit pages, dark pictures and small ones.
#include "imaging/document/enhance_color_document.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "imaging/document/image_process.h"
#include "synthetic_page.h"

namespace {

using mvcam::EnhanceColorDocument;

// Mean and spread of the paper (away from print) in an area.
void PaperStats(const cv::Mat& grey, const cv::Mat& printed, cv::Rect area, double* mean, double* spread) {
  cv::Mat nearInk;
  cv::dilate(printed(area) == 0, nearInk, cv::Mat(), cv::Point(-1, -1), 4);
  cv::Scalar m, s;
  cv::meanStdDev(grey(area), m, s, ~nearInk);
  *mean = m[0];
  *spread = s[0];
}

double InkMean(const cv::Mat& grey, const cv::Mat& printed) {
  cv::Mat core;
  cv::erode(printed == 0, core, cv::Mat());
  return cv::mean(grey, core)[0];
}

TEST(EnhanceColorDocumentTest, GreyPageGetsEvenWhitePaperAndKeepsItsPrint) {
  cv::Mat printed = mvcam_test::PrintedPage(1200, 900);
  cv::Mat shot = mvcam_test::PhotographedPage(printed, 230, 130, false);
  double leftBefore, rightBefore, spread;
  PaperStats(shot, printed, cv::Rect(0, 0, 300, 900), &leftBefore, &spread);
  PaperStats(shot, printed, cv::Rect(900, 0, 300, 900), &rightBefore, &spread);
  ASSERT_GT(leftBefore - rightBefore, 60);

  cv::Mat work = shot.clone(), result;
  ASSERT_TRUE(EnhanceColorDocument(work, result));
  ASSERT_EQ(result.type(), CV_8UC1);
  EXPECT_EQ(result.data, work.data);  // written into the working copy
  double left, right;
  PaperStats(result, printed, cv::Rect(0, 0, 300, 900), &left, &spread);
  EXPECT_GT(left, 245);
  PaperStats(result, printed, cv::Rect(900, 0, 300, 900), &right, &spread);
  EXPECT_GT(right, 245);
  EXPECT_LT(std::abs(left - right), 8);
  EXPECT_LT(InkMean(result, printed), 110);  // print stays dark
}

TEST(EnhanceColorDocumentTest, ColourPageLosesItsCastAndItsLightFalloff) {
  cv::Mat printed = mvcam_test::PrintedPage(1200, 900);
  cv::Mat shot = mvcam_test::PhotographedColourPage(printed, 235, 140);
  cv::Mat work = shot.clone(), result;
  ASSERT_TRUE(EnhanceColorDocument(work, result));
  ASSERT_EQ(result.type(), CV_8UC3);
  EXPECT_EQ(result.data, work.data);
  cv::Mat hsv;
  cv::cvtColor(result, hsv, cv::COLOR_BGR2HSV);
  std::vector<cv::Mat> planes;
  cv::split(hsv, planes);
  double left, right, spread;
  PaperStats(planes[2], printed, cv::Rect(0, 0, 300, 900), &left, &spread);
  PaperStats(planes[2], printed, cv::Rect(900, 0, 300, 900), &right, &spread);
  EXPECT_GT(left, 245);
  EXPECT_GT(right, 245);
  // Paper that came out white is white, not cream.
  cv::Mat bright = planes[2] >= 235;
  EXPECT_LT(cv::mean(planes[1], bright)[0], 1.0);
}

TEST(EnhanceColorDocumentTest, DarkPicturesAreRefusedUnchanged) {
  for (int channels : {1, 3}) {
    cv::Mat printed = mvcam_test::PrintedPage(600, 400);
    cv::Mat shot = channels == 1 ? mvcam_test::PhotographedPage(printed, 70, 50, false)
                                 : mvcam_test::PhotographedColourPage(printed, 70, 50);
    cv::Mat before = shot.clone(), result;
    EXPECT_FALSE(EnhanceColorDocument(shot, result)) << channels;
    EXPECT_EQ(cv::norm(shot, before, cv::NORM_INF), 0);
    EXPECT_EQ(result.data, shot.data);
  }
}

TEST(EnhanceColorDocumentTest, RefusesWhatItCannotWorkOn) {
  cv::Mat result;
  EXPECT_FALSE(EnhanceColorDocument(cv::Mat(), result));
  EXPECT_FALSE(EnhanceColorDocument(cv::Mat(9, 300, CV_8UC1, cv::Scalar(200)), result));
  EXPECT_FALSE(EnhanceColorDocument(cv::Mat(300, 9, CV_8UC1, cv::Scalar(200)), result));
  EXPECT_FALSE(EnhanceColorDocument(cv::Mat(10, 2100, CV_8UC1, cv::Scalar(200)), result));  // no profile row
  EXPECT_FALSE(EnhanceColorDocument(cv::Mat(50, 50, CV_8UC4, cv::Scalar::all(200)), result));
  EXPECT_FALSE(EnhanceColorDocument(cv::Mat(50, 50, CV_16UC1, cv::Scalar(200)), result));
}

TEST(EnhanceColorDocumentTest, NarrowPagesAreScaledAsPaperOfSixty) {
  // Under 200 pixels wide no profile cell has area: every value becomes
  // V * 265 / 60, and the border band's near-whites turn white.
  cv::Mat page(100, 150, CV_8UC1, cv::Scalar(120));
  page(cv::Rect(40, 30, 60, 40)).setTo(40);
  page.at<uint8_t>(2, 2) = 45;  // in the border band, under 215 after scaling
  page.at<uint8_t>(3, 3) = 50;  // in the band, 220 after scaling: white
  cv::Mat result;
  ASSERT_TRUE(EnhanceColorDocument(page, result));
  EXPECT_EQ(result.at<uint8_t>(50, 70), 40 * 265 / 60);
  EXPECT_EQ(result.at<uint8_t>(20, 20), 255);
  EXPECT_EQ(result.at<uint8_t>(2, 2), 45 * 265 / 60);
  EXPECT_EQ(result.at<uint8_t>(3, 3), 255);
}

TEST(EnhanceColorDocumentTest, BorderBandWhitensOnlyUnsaturatedBrightPixels) {
  // A narrow page again (paper taken as 60), so a value of 50 becomes 220:
  // in the band a grey 220 turns white, a strongly coloured one keeps it.
  cv::Mat page(100, 150, CV_8UC3, cv::Scalar(120, 120, 120));
  page.at<cv::Vec3b>(1, 1) = cv::Vec3b(50, 50, 50);    // grey
  page.at<cv::Vec3b>(1, 5) = cv::Vec3b(10, 10, 50);    // red, saturated
  page.at<cv::Vec3b>(50, 75) = cv::Vec3b(50, 50, 50);  // grey, inside
  cv::Mat result;
  ASSERT_TRUE(EnhanceColorDocument(page, result));
  EXPECT_EQ(result.at<cv::Vec3b>(1, 1), cv::Vec3b(255, 255, 255));
  cv::Vec3b red = result.at<cv::Vec3b>(1, 5);
  EXPECT_GT(red[2], 200);
  EXPECT_LT(red[0], 100);
  EXPECT_EQ(result.at<cv::Vec3b>(50, 75), cv::Vec3b(220, 220, 220));
}

TEST(EnhanceColorDocumentTest, ImageProcessObjectDoesTheSame) {
  cv::Mat printed = mvcam_test::PrintedPage(400, 300);
  cv::Mat a = mvcam_test::PhotographedPage(printed, 230, 150, false), b = a.clone();
  cv::Mat ra, rb;
  mvcam::CImageProcess process;
  ASSERT_TRUE(process.EnhanceColorDocument(a, ra));
  ASSERT_TRUE(EnhanceColorDocument(b, rb));
  EXPECT_EQ(cv::norm(ra, rb, cv::NORM_INF), 0);
}

}  // namespace
