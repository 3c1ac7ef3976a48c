// The still callback: a frame only when asked, YUY2 or JPEG by length,
// turned by the still rotation.
#include "capture/handoff/still_callback.h"
#include "jpeg_test_util.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(StillCallback, KeepsAnAskedFrameByItsLength) {
  CSampleGrabberCallback cb;
  cb.SetFormat(4, 2);
  EXPECT_TRUE(cb.Done());  // nothing asked yet
  std::vector<BYTE> yuy2 = {235, 128, 235, 128, 235, 128, 235, 128,
                            16, 128, 16, 128, 16, 128, 16, 128};
  // Unasked: the window is told (no window layer here: nothing kept).
  EXPECT_EQ(cb.BufferCB(0, yuy2.data(), 16), E_NOTIMPL);
  EXPECT_TRUE(cb.CopyImage().empty());

  cb.RequestFrame();
  EXPECT_FALSE(cb.Done());
  std::vector<BYTE> tooLong(17);
  EXPECT_EQ(cb.BufferCB(0, tooLong.data(), 17), S_OK);  // not a still of this format
  EXPECT_FALSE(cb.Done());
  EXPECT_EQ(cb.BufferCB(0, yuy2.data(), 16), S_OK);
  ASSERT_TRUE(cb.Done());
  cv::Mat still = cb.CopyImage();
  ASSERT_EQ(still.size(), cv::Size(4, 2));
  EXPECT_EQ(still.at<cv::Vec3b>(0, 0), cv::Vec3b(255, 255, 255));
  EXPECT_EQ(still.at<cv::Vec3b>(1, 3), cv::Vec3b(0, 0, 0));

  cb.SetRotation(90);
  cb.SetFormat(64, 48);
  std::vector<BYTE> jpeg = handofftest::Jpeg(64, 48, cv::Scalar(10, 200, 30));
  ASSERT_LT(jpeg.size(), 64u * 48 * 2);
  cb.RequestFrame();
  EXPECT_EQ(cb.BufferCB(0, jpeg.data(), static_cast<LONG>(jpeg.size())), S_OK);
  ASSERT_TRUE(cb.Done());
  still = cb.CopyImage();
  EXPECT_EQ(still.size(), cv::Size(48, 64));
  EXPECT_NEAR(still.at<cv::Vec3b>(10, 10)[1], 200, 8);

  // An undecodable JPEG still ends the wait, with an empty picture.
  std::vector<BYTE> junk(20, 7);
  cb.RequestFrame();
  EXPECT_EQ(cb.BufferCB(0, junk.data(), 20), S_OK);
  EXPECT_TRUE(cb.Done());
  EXPECT_TRUE(cb.CopyImage().empty());
}

}  // namespace
