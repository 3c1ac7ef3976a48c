// BinarizeDocument on evenly and unevenly lit pages, and its edges.
#include "imaging/document/binarize_document.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "imaging/document/dot_cleanup.h"
#include "synthetic_page.h"

namespace {

using mvcam::BinarizeDocument;

// The tests share the default tuning here, so a change of those constants moves the results of
// nearly the whole suite, while the step-by-step comparison passes its own numbers.
cv::Mat Binarize(const cv::Mat& picture) {
  return BinarizeDocument(mvcam::kBinarizeElementSize, picture, mvcam::kBinarizeBackgroundBase,
                          mvcam::kBinarizeEdgeWeight);
}

struct Agreement {
  double paperWhite;  // share of paper (away from print) that came out white
  double inkBlack;    // share of the print's core that came out black
};

// Paper is counted only beyond three 3 x 3 dilations of the ink, and ink only where one erosion
// leaves it, so the blurred rim of a letter counts for neither share. An area without paper or
// without ink core divides 0 by 0, and the resulting NaN fails EXPECT_GT.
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
  // Values other than 0 and 255 are collected here, so a grey left in the output fails the test
  // even if it looks nearly white.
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
  // RemoveSpecks edits the result in place and has to run before Compare, or small dark dots would
  // count against the paper share.
  ASSERT_TRUE(mvcam::RemoveSpecks(result));
  for (cv::Rect half : {cv::Rect(0, 0, 600, 900), cv::Rect(600, 0, 600, 900)}) {
    Agreement a = Compare(result, printed, half);
    EXPECT_GT(a.paperWhite, 0.995) << half.x;
    EXPECT_GT(a.inkBlack, 0.95) << half.x;
  }
  // A plain global threshold cannot do this: the dark side is all black.
  cv::Mat global;
  cv::threshold(shot, global, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
  // At x = 900 the light is down to about 130 and at the right edge to 90, so paper there is
  // darker than inked pixels' surroundings on the left.
  EXPECT_LT(Compare(global, printed, cv::Rect(900, 0, 300, 900)).paperWhite, 0.5);
}

TEST(BinarizeDocumentTest, ColourInputGivesTheResultOfItsGrey) {
  cv::Mat printed = mvcam_test::PrintedPage(600, 400);
  cv::Mat colour = mvcam_test::PhotographedColourPage(printed, 240, 150);
  cv::Mat grey;
  cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
  cv::Mat fromColour = Binarize(colour), fromGrey = Binarize(grey);
  ASSERT_FALSE(fromColour.empty());
  // NORM_INF is the largest single difference, so 0 means that no pixel differs.
  EXPECT_EQ(cv::norm(fromColour, fromGrey, cv::NORM_INF), 0);
}

TEST(BinarizeDocumentTest, BackgroundContrastIsCappedAtThirty) {
  // High-contrast print makes Otsu's threshold on the contrast large; the
  // cap keeps a flat patch 40 levels below the paper black, while a patch
  // 20 below stays paper.
  cv::Mat page = mvcam_test::PrintedPage(900, 700);
  cv::Mat shot;
  page.convertTo(shot, CV_8UC1, 200.0 / 255.0, 20);  // paper 220, ink 20
  // The patch is 6 pixels wide at tenth size. A 13 x 13 median there sees at most 36 patch pixels
  // of 169, so the background stays 220. With the cap of 30 the limit is 190: 180 falls below it
  // and 200 stays above.
  shot(cv::Rect(100, 300, 60, 60)).setTo(180);       // 40 below the paper
  shot(cv::Rect(700, 300, 60, 60)).setTo(200);       // 20 below
  cv::Mat result = Binarize(shot);
  // The arguments are row, then column, so this is the patch's centre, 30 pixels from its sides
  // and away from the edge rule.
  EXPECT_EQ(result.at<uint8_t>(330, 130), 0);
  EXPECT_EQ(result.at<uint8_t>(330, 730), 255);
}

TEST(BinarizeDocumentTest, TinyAndEmptyPictures) {
  EXPECT_TRUE(Binarize(cv::Mat()).empty());
  // Three pixels in one direction round to cvRound(0.3) = 0 at tenth size, which leaves no
  // background to estimate. The 20 x 20 picture below still gives 2 x 2.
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
  // A plain Mat assignment would share the pixels and hide a change, hence the clone.
  cv::Mat before = shot.clone();
  Binarize(shot);
  EXPECT_EQ(cv::norm(shot, before, cv::NORM_INF), 0);
}

}  // namespace

namespace {

// The conversion written as one image library call per step, each over the
// whole picture: what BinarizeDocument computes in fewer passes.
cv::Mat BinarizeStepByStep(int elementSize, const cv::Mat& grey, int backgroundBase, double edgeWeight) {
  // Pixels are judged by one of two rules. Where the local gradient is weak, grey is compared with
  // the estimated paper less an allowance; where it is strong, with a level between the local
  // maximum and minimum.
  cv::Mat small, background, contrast, unused;
  cv::resize(grey, small, cv::Size(cvRound(grey.cols * 0.1), cvRound(grey.rows * 0.1)), 0, 0,
             cv::INTER_LINEAR);
  // The median needs an odd window: a base of 121 gives 6 * 2 + 1 = 13, and a negative base gives
  // 1, which changes nothing.
  cv::medianBlur(small, background, (std::max(backgroundBase, 0) / 20) * 2 + 1);
  cv::absdiff(small, background, contrast);
  // Only the returned Otsu level matters here; the thresholded picture is thrown away.
  const int allowed =
      std::min(int(cv::threshold(contrast, unused, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU)), 30);
  cv::Mat paper, floor, flatMask;
  cv::resize(background, paper, grey.size(), 0, 0, cv::INTER_LINEAR);
  // The subtraction stops at 0, so paper of 20 less 30 gives a limit of 0, and the strict
  // comparison still leaves a grey of 0 black.
  cv::subtract(paper, cv::Scalar(allowed), floor);
  cv::compare(grey, floor, flatMask, cv::CMP_GT);
  cv::Mat smooth, dilated, eroded, gradient, edges;
  cv::GaussianBlur(grey, smooth, cv::Size(5, 5), 0);
  // With an even size the anchor is off centre: for 10 the window reaches 5 pixels before the
  // anchor and 4 after it.
  const cv::Mat element = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(elementSize, elementSize));
  cv::dilate(smooth, dilated, element);
  cv::erode(smooth, eroded, element);
  cv::subtract(dilated, eroded, gradient);
  cv::threshold(gradient, edges, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
  cv::Mat share, local, edgeMask, result, onEdges;
  // With a local maximum of 200, a minimum of 100 and a weight of 0.35, the share is 35 and the
  // limit 165, so grey 165 turns black and 166 white.
  gradient.convertTo(share, CV_8U, edgeWeight);
  cv::subtract(dilated, share, local);
  cv::compare(grey, local, edgeMask, cv::CMP_GT);
  // This has to come before the next step, which inverts the edge mask in place for the flat rule.
  cv::bitwise_and(edgeMask, edges, onEdges);
  cv::bitwise_not(edges, edges);
  cv::bitwise_and(flatMask, edges, result);
  cv::bitwise_or(result, onEdges, result);
  return result;
}

TEST(BinarizeDocumentTest, SameResultAsTheStepByStepConversion) {
  struct Case {
    int width, height;
    double bright, dark;
    bool shadow;
    int element;
    double weight;
  };
  // 1001 x 757 shrinks to 100 x 76, so rounding down and up at tenth size are both covered.
  const Case cases[] = {{640, 480, 0.95, 0.5, true, 10, 0.35},  {1001, 757, 0.9, 0.9, false, 10, 0.35},
                        {333, 250, 0.8, 0.3, true, 3, 0.5},     {800, 600, 0.95, 0.6, false, 15, 0.1},
                        {120, 90, 0.7, 0.7, true, 10, 0.35}};
  for (const Case& c : cases) {
    const cv::Mat grey =
        mvcam_test::PhotographedPage(mvcam_test::PrintedPage(c.width, c.height), c.bright, c.dark, c.shadow);
    const cv::Mat ours = BinarizeDocument(c.element, grey, 121, c.weight);
    const cv::Mat reference = BinarizeStepByStep(c.element, grey, 121, c.weight);
    ASSERT_EQ(ours.size(), reference.size());
    EXPECT_EQ(cv::countNonZero(ours != reference), 0) << c.width << " x " << c.height;
  }
  // Noise alone, where every gradient level occurs.
  cv::Mat noise(300, 400, CV_8U);
  // The upper bound is exclusive, so values run from 0 to 255, and the fixed seed repeats the same
  // noise on each run.
  cv::RNG(3).fill(noise, cv::RNG::UNIFORM, 0, 256);
  EXPECT_EQ(cv::countNonZero(BinarizeDocument(10, noise, 121, 0.35) != BinarizeStepByStep(10, noise, 121, 0.35)), 0);
}

}  // namespace
