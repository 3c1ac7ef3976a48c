// MJPG frames decoded reduced for a small view: the display shows them so,
// and whatever reads the newest frame gets it whole, with the pixels a
// whole decode gives.
#include "display_fixture.h"

#include "imaging/files/jpeg_frame.h"

#include <opencv2/imgproc.hpp>

#include <w32/sync.h>

namespace {

using namespace displaytest;

class ReducedFrames : public DisplayTest {
 protected:
  // Feeds the JPEG until the display kept one more frame.
  void ShowJpeg(const std::vector<uint8_t>& jpeg, int width, int height) {
    mvcam::FrameSlot* in = display_->InputSlot(0);
    const uint64_t shown = display_->FramesShown();
    ASSERT_TRUE(w32::testing::PumpUntil([&] { return mvcam::FrameSlotAcceptsFrame(*in); }, 3000));
    Put(*in, MEDIASUBTYPE_MJPG, jpeg, width, height);
    ASSERT_TRUE(w32::testing::PumpUntil([&] { return display_->FramesShown() > shown; }, 5000));
  }
};

TEST_P(ReducedFrames, AReducedFrameIsReadWholeAsAWholeDecodeGivesIt) {
  Make();
  const cv::Mat picture = Detailed(1280, 960);
  const std::vector<uint8_t> jpeg = Jpeg(picture, 90);
  const cv::Mat whole = mvcam::DecodeJpegFrame(jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  ASSERT_EQ(whole.size(), picture.size());
  // The first frame lays the view out (a quarter of the frame fits the
  // 320 x 240 display); the next ones come reduced as far as that.
  EXPECT_EQ(display_->ViewReduction(), 1);
  ShowJpeg(jpeg, 1280, 960);
  EXPECT_EQ(display_->ViewReduction(), 4);
  ShowJpeg(jpeg, 1280, 960);
  // The size and the shared frame are the whole frame's too.
  EXPECT_EQ(display_->FrameSize(), whole.size());
  EXPECT_EQ(MaxDifference(display_->ShareFrame(), whole), 0);
  EXPECT_EQ(MaxDifference(display_->GetFrame(), whole), 0);
  // Read again: the same frame.
  EXPECT_EQ(MaxDifference(display_->GetFrame(), whole), 0);
  const std::vector<cv::Mat> cut = display_->GetCutImages();
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(MaxDifference(cut[0], whole), 0);

  // Margins and a quarter turn, as the drawing worker makes them of a whole
  // decode.
  display_->SetMargins(8, 4, 12, 16);
  ASSERT_TRUE(display_->SetAngle(90));
  const cv::Rect inside(8, 4, 1280 - 8 - 12, 960 - 4 - 16);
  cv::Mat expected;
  cv::rotate(whole(inside), expected, cv::ROTATE_90_CLOCKWISE);
  ASSERT_TRUE(w32::testing::PumpUntil(
      [&] {
        ShowJpeg(jpeg, 1280, 960);
        return MaxDifference(display_->GetFrame(), expected) == 0;
      },
      5000));
  ShowJpeg(jpeg, 1280, 960);
  EXPECT_EQ(display_->FrameSize(), expected.size());
  EXPECT_EQ(MaxDifference(display_->ShareFrame(), expected), 0);
  EXPECT_GT(display_->ViewReduction(), 1);
}

TEST_P(ReducedFrames, OutlineModeFindsAndCutsThePageOfAReducedFrame) {
  Make();
  cv::Mat desk(960, 1280, CV_8UC3, cv::Scalar(40, 40, 40));
  const cv::Rect page(320, 200, 640, 520);
  desk(page).setTo(cv::Scalar(240, 240, 240));
  const std::vector<uint8_t> jpeg = Jpeg(desk, 90);
  display_->SetOutlineMode(true, false, 0.03f);
  ShowJpeg(jpeg, 1280, 960);
  ShowJpeg(jpeg, 1280, 960);
  ASSERT_GT(display_->ViewReduction(), 1);
  // The outline is searched beside the drawing: a frame shows it once a
  // search has finished.
  std::vector<cv::Mat> cut;
  for (int frame = 0; frame < 300; ++frame) {
    ShowJpeg(jpeg, 1280, 960);
    cut = display_->GetCutImages();
    if (cut.size() == 1 && cut[0].cols < desk.cols) break;
    Sleep(10);
  }
  ASSERT_EQ(cut.size(), 1u);
  // The page, in the whole frame's pixels.
  EXPECT_NEAR(cut[0].cols, page.width, 16);
  EXPECT_NEAR(cut[0].rows, page.height, 16);
  EXPECT_EQ(display_->GetFrame().size(), desk.size());
}

// The canvas's objects stay in the frame's own pixels while it shows a
// reduced copy: the crop box cuts the whole frame.
TEST_P(ReducedFrames, TheCropBoxCutsTheWholeFrame) {
  Make();
  const std::vector<uint8_t> jpeg = Jpeg(Detailed(1280, 960), 90);
  const cv::Mat whole = mvcam::DecodeJpegFrame(jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  ShowJpeg(jpeg, 1280, 960);
  ShowJpeg(jpeg, 1280, 960);
  ASSERT_EQ(display_->ViewReduction(), 4);
  ASSERT_TRUE(display_->SetCropBox(100, 200, 1101, 703, 0));
  RECT box{};
  ASSERT_TRUE(display_->GetCropBox(&box));
  EXPECT_EQ(box.left, 100);
  EXPECT_EQ(box.bottom, 703);
  ShowJpeg(jpeg, 1280, 960);
  const std::vector<cv::Mat> cut = display_->GetCutImages();
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(MaxDifference(cut[0], whole(cv::Rect(100, 200, 1001, 503))), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReducedFrames, ::testing::Values(Kind::OwnWindow, Kind::InWindow), KindName);

}  // namespace
