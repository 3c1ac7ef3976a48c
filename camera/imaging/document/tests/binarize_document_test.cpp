// BinarizeDocument on evenly and unevenly lit pages, and its edges.
#include "imaging/document/binarize_document.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "imaging/document/dot_cleanup.h"
#include "synthetic_page.h"

namespace {

using mvcam::BinarizeDocument;

cv::Mat Binarize(const cv::Mat& picture) {
  return BinarizeDocument(mvcam::kBinarizeElementSize, picture, mvcam::kBinarizeBackgroundBase,
                          mvcam::kBinarizeEdgeWeight);
}

struct Agreement {
  double paperWhite;  // share of paper (away from print) that came out white
  double inkBlack;    // share of the print's core that came out black
};

Agreement Compare(const cv::Mat& result, const cv::Mat& printed, cv::Rect area) {
  cv::Mat ink = printed(area) == 0;
  cv::Mat nearInk, core;
  cv::dilate(ink, nearInk, cv::Mat(), cv::Point(-1, -1), 3);
  cv::erode(ink, core, cv::Mat());
  cv::Mat paper = ~nearInk;
  cv::Mat white = result(area) == 255;
  double paperWhite = cv::countNonZero(white & paper) / static_cast<double>(cv::countNonZero(paper));
  double inkBlack = cv::countNonZero(~white & core) / static_cast<double>(cv::countNonZero(core));
  return {paperWhite, inkBlack};
}

TEST(BinarizeDocumentTest, EvenlyLitPageGivesBlackTextOnPureWhite) {
  cv::Mat printed = mvcam_test::PrintedPage(900, 700);
  cv::Mat shot = mvcam_test::PhotographedPage(printed, 235, 235, false);
  cv::Mat result = Binarize(shot);
  ASSERT_EQ(result.size(), shot.size());
  ASSERT_EQ(result.type(), CV_8UC1);
  cv::Mat other = (result != 0) & (result != 255);
  EXPECT_EQ(cv::countNonZero(other), 0);
  Agreement a = Compare(result, printed, cv::Rect(0, 0, 900, 700));
  EXPECT_GT(a.paperWhite, 0.999);
  EXPECT_GT(a.inkBlack, 0.97);
}

TEST(BinarizeDocumentTest, UnevenLightAndShadowStillGiveWhitePaperOnBothHalves) {
  cv::Mat printed = mvcam_test::PrintedPage(1200, 900);
  // Light falls from 250 to 90 across the page, and a shadow takes almost
  // half of what is left in the lower middle.
  cv::Mat shot = mvcam_test::PhotographedPage(printed, 250, 90, true);
  cv::Mat result = Binarize(shot);
  ASSERT_FALSE(result.empty());
  ASSERT_TRUE(mvcam::RemoveSpecks(result));
  for (cv::Rect half : {cv::Rect(0, 0, 600, 900), cv::Rect(600, 0, 600, 900)}) {
    Agreement a = Compare(result, printed, half);
    EXPECT_GT(a.paperWhite, 0.995) << half.x;
    EXPECT_GT(a.inkBlack, 0.95) << half.x;
  }
  // A plain global threshold cannot do this: the dark side is all black.
  cv::Mat global;
  cv::threshold(shot, global, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
  EXPECT_LT(Compare(global, printed, cv::Rect(900, 0, 300, 900)).paperWhite, 0.5);
}

TEST(BinarizeDocumentTest, ColourInputGivesTheResultOfItsGrey) {
  cv::Mat printed = mvcam_test::PrintedPage(600, 400);
  cv::Mat colour = mvcam_test::PhotographedColourPage(printed, 240, 150);
  cv::Mat grey;
  cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
  cv::Mat fromColour = Binarize(colour), fromGrey = Binarize(grey);
  ASSERT_FALSE(fromColour.empty());
  EXPECT_EQ(cv::norm(fromColour, fromGrey, cv::NORM_INF), 0);
}

TEST(BinarizeDocumentTest, BackgroundContrastIsCappedAtThirty) {
  // High-contrast print makes Otsu's threshold on the contrast large; the
  // cap keeps a flat patch 40 levels below the paper black, while a patch
  // 20 below stays paper.
  cv::Mat page = mvcam_test::PrintedPage(900, 700);
  cv::Mat shot;
  page.convertTo(shot, CV_8UC1, 200.0 / 255.0, 20);  // paper 220, ink 20
  shot(cv::Rect(100, 300, 60, 60)).setTo(180);       // 40 below the paper
  shot(cv::Rect(700, 300, 60, 60)).setTo(200);       // 20 below
  cv::Mat result = Binarize(shot);
  EXPECT_EQ(result.at<uint8_t>(330, 130), 0);
  EXPECT_EQ(result.at<uint8_t>(330, 730), 255);
}

TEST(BinarizeDocumentTest, TinyAndEmptyPictures) {
  EXPECT_TRUE(Binarize(cv::Mat()).empty());
  EXPECT_TRUE(Binarize(cv::Mat(20, 3, CV_8UC1, cv::Scalar(200))).empty());
  EXPECT_TRUE(Binarize(cv::Mat(3, 20, CV_8UC1, cv::Scalar(200))).empty());
  cv::Mat small(20, 20, CV_8UC1, cv::Scalar(200));
  cv::Mat result = Binarize(small);
  EXPECT_EQ(result.size(), small.size());
  EXPECT_EQ(BinarizeDocument(0, small, 121, 0.35).empty(), true);
  EXPECT_TRUE(Binarize(cv::Mat(20, 20, CV_16UC1, cv::Scalar(9))).empty());
}

TEST(BinarizeDocumentTest, InputIsNotChanged) {
  cv::Mat printed = mvcam_test::PrintedPage(300, 200);
  cv::Mat shot = mvcam_test::PhotographedPage(printed, 230, 120, false);
  cv::Mat before = shot.clone();
  Binarize(shot);
  EXPECT_EQ(cv::norm(shot, before, cv::NORM_INF), 0);
}

}  // namespace
