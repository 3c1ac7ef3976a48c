// The capture steps one by one: what each makes of its picture and which
// code it answers.
#include "api/pipeline/capture_steps.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "api/frame/error_codes.h"
#include "desk_photo.h"
#include "page_files.h"
#include "scripted_capture_holder.h"

namespace {

using namespace mvcam_test;
using mvcam::DeviceSettings;
namespace err = mvcam::err;

// The tests change only the fields they are about. The first calls in the EnhanceStep and
// PerspectiveStep tests rely on the reset leaving the colour mode at 0, as they set none
// themselves.
DeviceSettings Defaults() {
  DeviceSettings settings;
  mvcam::ResetDeviceSettings(settings);
  return settings;
}

// Every pixel tells where it came from: blue is x / 4, green y / 4.
cv::Mat Ramp(int width, int height) {
  // A byte holds x / 4 only up to x = 1023, so pictures must stay within 1024 pixels each way for
  // the origin to be readable.
  cv::Mat picture(height, width, CV_8UC3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      picture.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uint8_t>(x / 4), static_cast<uint8_t>(y / 4), 99);
  return picture;
}

// Reads a cut piece's place in the ramp back from its first pixel. The division by 4 drops the
// remainder: a piece cut at (50, 2) holds 12 and 0 and reads as (48, 0).
cv::Point OriginOf(const cv::Mat& piece) {
  cv::Vec3b first = piece.at<cv::Vec3b>(0, 0);
  return cv::Point(first[0] * 4, first[1] * 4);
}

// The crop box is 200 x 200, so type 2 returns just that and types 3 and 4 a square of side 200 x
// 1.5 = 300. Type 0 must give the whole frame.
TEST(CutPageStepTest, CropBoxAndFaceSquares) {
  cv::Mat frame = Ramp(640, 480);
  ScriptedCaptureHolder holder;
  holder.cropBox = RECT{100, 52, 300, 252};
  DeviceSettings settings = Defaults();
  struct Case {
    int type;
    cv::Size size;
    cv::Point origin;
  } cases[] = {
      {0, {640, 480}, {0, 0}},
      {2, {200, 200}, {100, 52}},
      // side 300: x0 = (100 - 300 + 300) / 2 = 50, y0 = (52 - 300 + 252) / 2 = 2
      {3, {300, 300}, {50, 2}},
      {4, {300, 300}, {50, 2}},
  };
  for (const Case& c : cases) {
    settings.cutPageType = c.type;
    cv::Mat result;
    ASSERT_EQ(mvcam::CutPageStep(frame, holder, settings, result), 0) << c.type;
    EXPECT_EQ(result.size(), c.size) << c.type;
    // Ramp steps are 4 pixels: the origin shows to within that.
    EXPECT_EQ(OriginOf(result), cv::Point(c.origin.x / 4 * 4, c.origin.y / 4 * 4)) << c.type;
  }
  // -1 and 5 lie just outside the known types 0 to 4. The crop box is still a usable one, so the
  // type alone causes the code.
  for (int type : {-1, 5, 100}) {
    settings.cutPageType = type;
    cv::Mat result;
    EXPECT_EQ(mvcam::CutPageStep(frame, holder, settings, result), err::kBadCutPageType) << type;
  }
}

// The side is one and a half times the box's larger side, and each start is (low - side + high) /
// 2. In the fourth case the box is 140 x 180, so the side is 270 and the start (435, 255); only
// 205 columns and 225 rows remain in a 640 x 480 picture, and the result is no longer square. In
// the third case the start is moved to 0 and the side stays 150.
TEST(CutPageStepTest, FaceSquareArithmetic) {
  struct Case {
    RECT box;
    cv::Rect expected;
  } cases[] = {
      {{100, 50, 300, 250}, {50, 0, 300, 300}},   // y0 = (50 - 300 + 250) / 2 = 0
      {{100, 60, 200, 100}, {75, 5, 150, 150}},   // the larger side is the width
      {{0, 0, 100, 100}, {0, 0, 150, 150}},       // x0 = -25 raised to 0
      {{500, 300, 640, 480}, {435, 255, 205, 225}},  // clipped at the right and bottom
      {{101, 100, 201, 200}, {76, 75, 150, 150}},    // (101 - 150 + 201) / 2 = 76
  };
  for (const Case& c : cases)
    EXPECT_EQ(mvcam::FaceSquare(c.box, cv::Size(640, 480)), c.expected)
        << c.box.left << "," << c.box.top << "," << c.box.right << "," << c.box.bottom;
}

// Having nothing to cut is not an error: the step answers 0 and the capture goes on with the full
// picture. Three causes are tried: no crop box, a box beside the picture, and no page outline.
TEST(CutPageStepTest, NothingToCutPassesTheWholePicture) {
  cv::Mat frame = Ramp(320, 240);
  ScriptedCaptureHolder holder;
  DeviceSettings settings = Defaults();
  settings.cutPageType = 2;
  cv::Mat result;
  holder.hasDisplay = false;  // no crop box at all
  ASSERT_EQ(mvcam::CutPageStep(frame, holder, settings, result), 0);
  EXPECT_EQ(result.size(), frame.size());
  holder.hasDisplay = true;
  // The box starts at x = 400 and y = 300, beyond the 320 x 240 picture both ways, so the two
  // share no pixel.
  holder.cropBox = RECT{400, 300, 500, 400};  // outside the picture
  ASSERT_EQ(mvcam::CutPageStep(frame, holder, settings, result), 0);
  EXPECT_EQ(result.size(), frame.size());
  // Automatic cut on a frame without a page.
  settings.cutPageType = 1;
  // An even grey has no edges, so no outline can be found.
  cv::Mat blank(240, 320, CV_8UC3, cv::Scalar(90, 90, 90));
  ASSERT_EQ(mvcam::CutPageStep(blank, holder, settings, result), 0);
  EXPECT_EQ(result.size(), blank.size());
}

TEST(CutPageStepTest, AutomaticCutFindsThePageOnTheDesk) {
  DeskPhoto photo = MakeDeskPhoto(cv::Size(1280, 960));
  ScriptedCaptureHolder holder;
  DeviceSettings settings = Defaults();
  settings.cutPageType = 1;
  // Without a margin the cut should follow the page itself, which makes its size comparable with
  // the drawn corners.
  settings.cutMargin = 0;
  cv::Mat result;
  ASSERT_EQ(mvcam::CutPageStep(photo.frame, holder, settings, result), 0);
  cv::Size span = CornerSpan(photo.corners);
  // The frame is 960 high, so the page is 768 x 543 before it is placed. Turning such a rectangle
  // by three degrees adds about 768 x 0.052 = 40 pixels to its bounding width but only about 28 to
  // its height, hence the looser limit for the width.
  EXPECT_NEAR(result.rows, span.height, span.height * 0.08);
  EXPECT_NEAR(result.cols, span.width, span.width * 0.12);
}

// A factor is the slot's size over the source's capture size; the picture's own size plays no
// part. So a 300 x 200 cut with factors 1280 / 640 = 2 and 960 / 480 = 2 becomes 600 x 400, not
// 1280 x 960. When one factor is 1, as with 1280 x 480 from 640 x 480, the picture keeps its size
// rather than being stretched one way.
TEST(ResizeStepTest, ScalesOnlyBeyondTheBandAndSwapsForUprightFrames) {
  struct Case {
    cv::Size picture;
    bool landscape;
    cv::Size slot, source, expected;
  } cases[] = {
      {{640, 480}, true, {4000, 3000}, {640, 480}, {4000, 3000}},   // factors 6.25
      {{640, 480}, true, {4000, 3000}, {4000, 2990}, {640, 480}},   // fy about 1.003, fx 1
      {{640, 480}, true, {320, 240}, {640, 480}, {320, 240}},       // both below
      {{640, 480}, true, {1280, 480}, {640, 480}, {640, 480}},      // one factor inside the band
      {{480, 640}, false, {1280, 960}, {640, 480}, {960, 1280}},    // turned frame: factors swapped
      {{300, 200}, true, {1280, 960}, {640, 480}, {600, 400}},      // a cut picture scales too
      {{640, 480}, true, {1280, 960}, {0, 0}, {640, 480}},          // capture size unknown
      {{640, 480}, true, {1280, 960}, {-1, 480}, {640, 480}},
      {{640, 480}, true, {0, 0}, {640, 480}, {640, 480}},           // slot size unknown
  };
  for (const Case& c : cases) {
    ScriptedCaptureHolder holder;
    // The capture size comes from the holder and the wanted size from the settings; a zero or
    // negative capture size stands for unknown.
    holder.sourceWidth = c.source.width;
    holder.sourceHeight = c.source.height;
    DeviceSettings settings = Defaults();
    settings.width = c.slot.width;
    settings.height = c.slot.height;
    cv::Mat result;
    ASSERT_EQ(mvcam::ResizeStep(cv::Mat(c.picture, CV_8UC3, cv::Scalar::all(7)), holder, settings, c.landscape,
                                result),
              0);
    EXPECT_EQ(result.size(), c.expected) << c.slot << " from " << c.source << " for " << c.picture;
  }
}

// Pure blue and pure red have different weights, so reading the channels in the opposite order
// would swap 29 and 76 and fail both checks.
TEST(ColorModeStepTest, GreyWeighsBlueGreenRedAsStored) {
  cv::Mat blue(10, 10, CV_8UC3, cv::Scalar(255, 0, 0)), red(10, 10, CV_8UC3, cv::Scalar(0, 0, 255));
  DeviceSettings settings = Defaults();
  settings.colorMode = 1;
  cv::Mat result;
  ASSERT_EQ(mvcam::ColorModeStep(blue, settings, result), 0);
  ASSERT_EQ(result.channels(), 1);
  EXPECT_EQ(result.at<uint8_t>(0, 0), 29);  // 0.114 x 255
  ASSERT_EQ(mvcam::ColorModeStep(red, settings, result), 0);
  EXPECT_EQ(result.at<uint8_t>(0, 0), 76);  // 0.299 x 255
}

TEST(ColorModeStepTest, BlackAndWhiteDocumentAndPassThrough) {
  DeskPhoto photo = MakeDeskPhoto(cv::Size(800, 600));
  DeviceSettings settings = Defaults();
  settings.colorMode = 2;
  cv::Mat result;
  ASSERT_EQ(mvcam::ColorModeStep(photo.page, settings, result), 0);
  ASSERT_EQ(result.channels(), 1);
  // Each comparison gives a mask, and their overlap marks pixels that are neither 0 nor 255. None
  // may remain, as the page must have just two levels.
  cv::Mat notBinary = (result != 0) & (result != 255);
  EXPECT_EQ(cv::countNonZero(notBinary), 0);
  cv::Mat grey;
  cv::cvtColor(photo.page, grey, cv::COLOR_BGR2GRAY);
  EXPECT_LT(InkMismatch(result, grey), 0.02);
  EXPECT_GT(cv::countNonZero(result == 0), 0);  // the text stays

  for (int mode : {0, 3, -1, 9}) {
    settings.colorMode = mode;
    ASSERT_EQ(mvcam::ColorModeStep(photo.page, settings, result), 0);
    // The same data pointer shows that the picture is passed on without a copy, so result and
    // input share their pixels.
    EXPECT_EQ(result.data, photo.page.data) << mode;
  }
  // The loop ends on a mode that passes pictures on, so grey is set before the empty picture is
  // tried.
  settings.colorMode = 1;
  EXPECT_EQ(mvcam::ColorModeStep(cv::Mat(), settings, result), err::kEmptyImage);
}

TEST(EnhanceStepTest, ColourOnlyAndTheSourceStaysAsItWas) {
  DeskPhoto photo = MakeDeskPhoto(cv::Size(800, 600));
  // A deep copy is needed: a plain cv::Mat copy shares its pixels and would change along with the
  // frame, hiding any write to it.
  cv::Mat before = photo.frame.clone();
  DeviceSettings settings = Defaults();
  cv::Mat result;
  ASSERT_EQ(mvcam::EnhanceStep(photo.frame, settings, result), 0);
  // NORM_INF is the largest single difference, so 0 means that every value is unchanged.
  EXPECT_EQ(cv::norm(before, photo.frame, cv::NORM_INF), 0);
  EXPECT_EQ(result.size(), photo.frame.size());
  // The frame still has three channels; the setting alone makes the step refuse.
  settings.colorMode = 1;
  EXPECT_EQ(mvcam::EnhanceStep(photo.frame, settings, result), err::kEnhanceNeedsColour);
  settings.colorMode = 0;
  EXPECT_EQ(mvcam::EnhanceStep(cv::Mat(), settings, result), err::kEmptyImage);
  // Paper too dark to profile.
  cv::Mat dark(400, 400, CV_8UC3, cv::Scalar(20, 20, 20));
  EXPECT_EQ(mvcam::EnhanceStep(dark, settings, result), err::kEnhanceFailed);
}

// The far edge is drawn a tenth narrower than the near one, so a plain upright cut would keep the
// slant. The page is 1200 x 0.8 = 960 high and its sides stand as 1 to the square root of 2, which
// the straightened result must show again.
TEST(PerspectiveStepTest, StraightensThePageOfAColourFrame) {
  DeskPhoto photo = MakeDeskPhoto(cv::Size(1600, 1200), 0.8, 0.1);
  DeviceSettings settings = Defaults();
  cv::Mat result;
  ASSERT_EQ(mvcam::PerspectiveStep(photo.frame, settings, result), 0);
  // Upright page of the page's proportions.
  double ratio = static_cast<double>(result.rows) / result.cols;
  // Allows ratios from about 1.33 to 1.49 around 1.414.
  EXPECT_NEAR(ratio, std::sqrt(2.0), 0.08);
  EXPECT_NEAR(result.rows, 960, 960 * 0.08);

  settings.colorMode = 2;
  EXPECT_EQ(mvcam::PerspectiveStep(photo.frame, settings, result), err::kPerspectiveNeedsColour);
  // Back to colour, since any other mode would be refused before the missing page could show.
  settings.colorMode = 0;
  cv::Mat blank(600, 800, CV_8UC3, cv::Scalar(128, 128, 128));
  EXPECT_EQ(mvcam::PerspectiveStep(blank, settings, result), err::kNoOutline);
  EXPECT_EQ(mvcam::PerspectiveStep(cv::Mat(), settings, result), err::kEmptyImage);
}

}  // namespace
