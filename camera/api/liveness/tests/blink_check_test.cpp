// The blink check's eye box rules and its count.
#include "api/liveness/blink_check.h"

#include <gtest/gtest.h>

namespace {

using mvcam::BlinkCheck;
using mvcam::FaceRecord;

TEST(BlinkCheck, AFaceCountsFrom180PixelsEachWay) {
  EXPECT_FALSE(BlinkCheck::Usable({0, 0, 179, 200}));
  EXPECT_FALSE(BlinkCheck::Usable({0, 0, 200, 179}));
  EXPECT_TRUE(BlinkCheck::Usable({0, 0, 180, 180}));
}

TEST(BlinkCheck, EyeBoxes) {
  const cv::Size frame(640, 480);
  // Eyes 80 apart: D = 40, H = 3 * (40 / 4) = 30; box of landmark 0 at
  // (220 - 20, 200 - 10).
  std::vector<cv::Point> eyes = {{220, 200}, {300, 200}};
  auto q = BlinkCheck::EyeBox(frame, {180, 140, 200, 220}, eyes);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->face, cv::Rect(180, 140, 200, 220));
  EXPECT_EQ(q->eye, cv::Rect(200 - 180, 190 - 140, 40, 30));

  // A right or bottom edge beyond the frame moves one pixel inside.
  q = BlinkCheck::EyeBox(frame, {180, 300, 500, 400}, {{220, 340}, {300, 340}});
  ASSERT_TRUE(q);
  // 180 + 500 = 680 passes 640, so the width becomes 459; 300 + 400 = 700 passes 480, so the
  // height becomes 179.
  EXPECT_EQ(q->face, cv::Rect(180, 300, 639 - 180, 479 - 300));

  struct Skip {
    const char* name;
    FaceRecord face;
    std::vector<cv::Point> eyes;
  } skips[] = {
      {"eye box too near the left edge", {0, 100, 200, 200}, {{30, 200}, {110, 200}}},
      {"eye box too near the top", {0, 0, 200, 200}, {{220, 20}, {300, 20}}},
      {"second eye too near the right edge", {400, 100, 200, 200}, {{560, 200}, {620, 200}}},
      {"eye box left of the face", {215, 140, 200, 220}, eyes},
      {"face starts left of the frame", {-10, 140, 200, 220}, eyes},
  };
  // Boxes are 40 by 30 but for the third case: x 10 is under 20, y 10 is under 15, the third's
  // right edge of 635 passes 640 - 15 = 625, the fourth's box lies 15 pixels left of its face, and
  // the last region starts at -10.
  for (auto& s : skips) EXPECT_FALSE(BlinkCheck::EyeBox(frame, s.face, s.eyes)) << s.name;
}

TEST(BlinkCheck, EachCloseCountsOnceAndTheFourthEndsTheCheck) {
  BlinkCheck check;
  // Only the step from -1.0 to -1.5 counts; 0.5 opens the eye again for the next round.
  for (float s : {1.0f, -1.0f, -1.5f, -3.0f, 0.5f}) check.Score(s);
  EXPECT_EQ(check.blinks(), 1) << "-1.0 itself is open; a closed eye held counts once";
  for (float s : {-2.0f, 1.0f, -2.0f, 1.0f}) check.Score(s);
  EXPECT_EQ(check.blinks(), 3);
  EXPECT_FALSE(check.Done());
  // The check ends on the closing itself, without waiting for the eye to open.
  check.Score(-2.0f);
  EXPECT_TRUE(check.Done());
  EXPECT_EQ(check.blinks(), 4);
}

}  // namespace
