// The display's frame buffer: reuse of its buffer, crops and turns.
#include "capture/handoff/bgr24_data.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <vector>

namespace {

// The buffer is reused when the byte count stays the same, whichever side is longer.
TEST(CBGR24Data, KeepsItsBufferForTheSameSizeEitherWay) {
  mvcam::CBGR24Data frame;
  int w = -1, h = -1;
  // Before the first frame there is no size to report and the picture is empty.
  EXPECT_FALSE(frame.GetFrameSize(&w, &h));
  EXPECT_TRUE(frame.ToImage().empty());

  std::vector<BYTE> picture(640 * 480 * 3, 1);
  // The size given is the source's; the quarter turn stores it as 480 x 640.
  ASSERT_TRUE(frame.SetRotated(90, 640, 480, picture.data()));
  ASSERT_TRUE(frame.GetFrameSize(&w, &h));
  EXPECT_EQ(w, 480);
  EXPECT_EQ(h, 640);
  BYTE* buffer = frame.data();
  ASSERT_TRUE(frame.SetData(480, 640, picture.data()));
  EXPECT_EQ(frame.data(), buffer);
  ASSERT_TRUE(frame.SetData(640, 480, picture.data()));
  EXPECT_EQ(frame.data(), buffer);
  EXPECT_FALSE(frame.SetData(640, 480, nullptr));
  EXPECT_FALSE(frame.SetRotated(90, 640, 480, nullptr));
}

TEST(CBGR24Data, CropsInsideTheFrameOnly) {
  mvcam::CBGR24Data frame;
  std::vector<BYTE> picture(4 * 3 * 3);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<BYTE>(i);
  ASSERT_TRUE(frame.SetData(4, 3, picture.data()));
  // The arguments are two corners, the second one exclusive, so 1 to 3 gives two pixels each way.
  // Pixel (1, 1) of the 4-wide frame starts at byte (1 * 4 + 1) * 3 = 15.
  cv::Mat crop = frame.CropToImage(1, 1, 3, 3);
  ASSERT_EQ(crop.size(), cv::Size(2, 2));
  EXPECT_EQ(crop.at<cv::Vec3b>(0, 0), cv::Vec3b(15, 16, 17));
  EXPECT_NE(crop.data, frame.data());  // a copy
  // Refused in turn: a negative left edge, a right edge beyond the width of 4, and a crop of no
  // width.
  EXPECT_TRUE(frame.CropToImage(-1, 0, 2, 2).empty());
  EXPECT_TRUE(frame.CropToImage(0, 0, 5, 2).empty());
  EXPECT_TRUE(frame.CropToImage(2, 2, 2, 3).empty());
  EXPECT_EQ(frame.ToImage().size(), cv::Size(4, 3));
}

// 450 degrees is a quarter turn after a full one, so 6 x 2 becomes 2 x 6; 180 keeps the sides.
TEST(CBGR24Data, TurnsWrittenBeyondOneRevolutionStillSwapTheSides) {
  mvcam::CBGR24Data frame;
  std::vector<BYTE> picture(6 * 2 * 3, 5);
  ASSERT_TRUE(frame.SetRotated(450, 6, 2, picture.data()));
  EXPECT_EQ(frame.width(), 2);
  EXPECT_EQ(frame.height(), 6);
  ASSERT_TRUE(frame.SetRotated(180, 6, 2, picture.data()));
  EXPECT_EQ(frame.width(), 6);
}

}  // namespace
