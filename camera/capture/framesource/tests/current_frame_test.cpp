// The newest-frame store of the sources that decode their own frames.
#include "capture/framesource/current_frame.h"
#include "capture/handoff/bgr24_data.h"

#include <w32/capture/media_type.h>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <vector>

namespace {

// A picture whose upper half is blue and lower half red.
cv::Mat TwoHalves(int width, int height) {
  cv::Mat picture(height, width, CV_8UC3, cv::Scalar(250, 0, 0));
  picture.rowRange(height / 2, height).setTo(cv::Scalar(0, 0, 250));
  return picture;
}

std::vector<uchar> Jpeg(const cv::Mat& picture) {
  std::vector<uchar> bytes;
  cv::imencode(".jpg", picture, bytes);
  return bytes;
}

TEST(CurrentFrame, EmptyUntilTheFirstFrame) {
  mvcam::CurrentFrame frame;
  mvcam::CBGR24Data receiver;
  EXPECT_FALSE(frame.PushTo(&receiver));
  EXPECT_TRUE(frame.Copy().empty());
  int w = -1, h = -1;
  EXPECT_FALSE(frame.Size(&w, &h));
  EXPECT_EQ(w, -1);
  frame.Store(cv::Mat());  // nothing to store
  frame.Store(cv::Mat(4, 4, CV_8UC1));  // not 24-bit
  EXPECT_TRUE(frame.Copy().empty());
}

TEST(CurrentFrame, JpegsAreDecodedGreyWidenedAndBadOnesKeepTheLast) {
  mvcam::CurrentFrame frame;
  auto colour = Jpeg(TwoHalves(16, 8));
  ASSERT_TRUE(frame.StoreJpeg(colour.data(), colour.size()));
  auto grey = Jpeg(cv::Mat(6, 10, CV_8UC1, cv::Scalar(90)));
  ASSERT_TRUE(frame.StoreJpeg(grey.data(), grey.size()));
  cv::Mat copy = frame.Copy();
  EXPECT_EQ(copy.type(), CV_8UC3);
  EXPECT_EQ(copy.cols, 10);
  const unsigned char junk[] = "not a picture";
  EXPECT_FALSE(frame.StoreJpeg(junk, sizeof junk));
  EXPECT_FALSE(frame.StoreJpeg(nullptr, 10));
  EXPECT_FALSE(frame.StoreJpeg(colour.data(), 0));
  int w = 0, h = 0;
  EXPECT_TRUE(frame.Size(&w, &h));
  EXPECT_EQ(w, 10);
  EXPECT_EQ(h, 6);
}

TEST(CurrentFrame, ReceiverGetsTheRowsBottomUp) {
  mvcam::CurrentFrame frame;
  frame.Store(TwoHalves(4, 2));
  mvcam::CBGR24Data receiver;
  ASSERT_TRUE(frame.PushTo(&receiver));
  ASSERT_EQ(receiver.width(), 4);
  ASSERT_EQ(receiver.height(), 2);
  EXPECT_EQ(receiver.data()[2], 250);           // buffer row 0: the red bottom row
  EXPECT_EQ(receiver.data()[4 * 3 + 0], 250);   // buffer row 1: the blue top row
  EXPECT_FALSE(frame.PushTo(nullptr));
  // The copy is the source's own orientation, and a copy indeed.
  cv::Mat copy = frame.Copy();
  EXPECT_EQ(copy.at<cv::Vec3b>(0, 0)[0], 250);
  copy.setTo(cv::Scalar(0, 0, 0));
  EXPECT_EQ(frame.Copy().at<cv::Vec3b>(0, 0)[0], 250);
}

TEST(CurrentFrame, BoundSlotTakesFramesOnlyWhenTheLastWasTaken) {
  mvcam::FrameSlot slot;
  mvcam::InitFrameSlot(slot);
  mvcam::CurrentFrame frame;
  frame.BindSlot(&slot);
  frame.Store(TwoHalves(4, 2));
  ASSERT_TRUE(mvcam::FrameSlotHasNewFrame(slot));
  EXPECT_TRUE(IsEqualGUID(slot.subtype, MEDIASUBTYPE_RGB24));
  EXPECT_EQ(slot.width, 4);
  EXPECT_EQ(slot.height, 2);
  EXPECT_EQ(slot.length, 4 * 2 * 3);
  EXPECT_EQ(slot.data[2], 250);  // bottom row first
  frame.Store(TwoHalves(8, 4));  // dropped: the slot's frame is untaken
  EXPECT_EQ(slot.width, 4);
  mvcam::MarkFrameSlotTaken(slot);
  frame.Store(TwoHalves(8, 4));
  EXPECT_TRUE(mvcam::FrameSlotHasNewFrame(slot));
  EXPECT_EQ(slot.width, 8);
  frame.BindSlot(nullptr);
  mvcam::MarkFrameSlotTaken(slot);
  frame.Store(TwoHalves(2, 2));
  EXPECT_FALSE(mvcam::FrameSlotHasNewFrame(slot));
  EXPECT_EQ(frame.Copy().cols, 2);  // the frame itself is still kept
}

}  // namespace
