// The device holder over virtual cameras: start, run and show in both
// display kinds, failed set-ups, the sub-image source, rotation, crop box,
// still frames and release.
#include "holder_fixture.h"

#include "capture/display/show_video_thread.h"
#include "capture/holder/frame_source_factory.h"
#include "capture/usbcamera/usb_camera.h"

#include <w32/capture/media_type.h>

#include <opencv2/core.hpp>

namespace {

using namespace holdertest;

// Takes each display kind through the whole cycle of start, run, frame and release. The Release at
// the end of a round must leave neither display nor source, so the second round starts from
// nothing.
TEST_F(HolderTest, FramesOfAStartedSourceShowInBothDisplayKinds) {
  CameraFile file(DocumentCamera());
  for (int mode : {kOwnWindow, kInWindow}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(Start(mode), S_OK);
    ASSERT_NE(holder_->display(), nullptr);
    EXPECT_EQ(holder_->parentWindow(), mode == kInWindow ? parent_ : nullptr);
    EXPECT_EQ(dynamic_cast<CShowVideoThread*>(holder_->display()) != nullptr, mode == kOwnWindow);
    ASSERT_TRUE(holder_->Run());
    ASSERT_TRUE(WaitForFrame(64, 48));
    cv::Mat frame = holder_->GetDisplayFrame();
    EXPECT_EQ(frame.at<cv::Vec3b>(2, 2), cv::Vec3b(255, 255, 255));  // the white bar
    // Nothing drawn in: the composed frame is the frame, upright.
    cv::Mat composed = holder_->GetComposedFrame();
    ASSERT_EQ(composed.size(), frame.size());
    EXPECT_EQ(composed.at<cv::Vec3b>(2, 2), frame.at<cv::Vec3b>(2, 2));
    // Row 47 is the last of 48. Comparing a row near each end checks the row order of the composed
    // picture as well as its size.
    EXPECT_EQ(composed.at<cv::Vec3b>(47, 2), frame.at<cv::Vec3b>(47, 2));
    holder_->Release();
    EXPECT_EQ(holder_->display(), nullptr);
    EXPECT_EQ(holder_->source(), nullptr);
  }
}

TEST_F(HolderTest, MjpgFramesShowToo) {
  CameraFile file("[camera]\nvid = 3C4D\npid = A1F4\nformats = MJPG 96x64\nfps = 200\n");
  holder_ = std::make_unique<mvcam::DeviceHolder>(kOwnWindow);
  // EnsureSource makes the source ahead of Start, so the preference is in place when the set-up
  // runs; Start then reuses this source rather than making another.
  holder_->EnsureSource()->SetPreferMjpg(1);
  ASSERT_EQ(holder_->Start(nullptr, L"3C4D", L"A1F4", 0, 0, 0, 320, 240), S_OK);
  ASSERT_TRUE(holder_->Run());
  EXPECT_TRUE(WaitForFrame(96, 64));
}

TEST_F(HolderTest, NoMatchingDeviceFailsWithoutBuildingADisplay) {
  CameraFile file(DocumentCamera());
  holder_ = std::make_unique<mvcam::DeviceHolder>(kOwnWindow);
  EXPECT_LT(holder_->Start(nullptr, L"9999", L"9999", 0, 0, 0, 100, 100), 0);
  // A negative set-up result returns before any display is built and drops the source that was
  // made for the attempt.
  EXPECT_EQ(holder_->display(), nullptr);
  EXPECT_EQ(holder_->source(), nullptr);
}

TEST_F(HolderTest, ResolutionIsAskedOfTheSourceMadeOnDemand) {
  CameraFile file(DocumentCamera());
  holder_ = std::make_unique<mvcam::DeviceHolder>(kOwnWindow);
  int w = 0, h = 0;
  // No Start has run, so this call itself has to create the source. The values it returns are not
  // checked, only that the source now exists.
  holder_->GetResolution(&w, &h);
  ASSERT_NE(holder_->source(), nullptr);
  // The size is set on the source directly; the holder keeps no copy and must report the new one.
  ASSERT_EQ(holder_->source()->SetResolution(64, 48), S_OK);
  holder_->GetResolution(&w, &h);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
}

// Starts once with success, makes the second start fail, then starts again, to show what a failure
// keeps and what it drops.
TEST_F(HolderTest, FailedSetUpDeletesTheSourceAndKeepsTheDisplay) {
  CameraFile file(DocumentCamera());
  ASSERT_EQ(Start(kInWindow), S_OK);
  CShowVideoPro* display = holder_->display();
  HWND window = display->GetHWnd();
  // Rewriting the camera file after the first start makes the next open fail.
  file.Write(DocumentCamera("fault.open_failures = 1\n"));
  const int result = holder_->Start(parent_, L"3C4D", L"A1F4", 0, 10, 10, 100, 100);
  EXPECT_LT(result, 0);
  EXPECT_EQ(holder_->source(), nullptr);
  // The same object and, below, the same window: the old display was not rebuilt with equal
  // settings.
  EXPECT_EQ(holder_->display(), display);
  EXPECT_EQ(display->GetHWnd(), window);
  EXPECT_EQ(holder_->rect().right, 320);  // the rectangle of the last good start
  // The next start makes a fresh source and a new display.
  ASSERT_EQ(holder_->Start(parent_, L"3C4D", L"A1F4", 0, 0, 0, 200, 150), S_OK);
  // The file was not rewritten in between: its single open failure was used up by the failed
  // start.
  ASSERT_NE(holder_->source(), nullptr);
  ASSERT_TRUE(holder_->Run());
  EXPECT_TRUE(WaitForFrame(64, 48));
}

TEST_F(HolderTest, SubImageSourceTakesTheBoxInEitherCornerOrder) {
  CameraFile file(DocumentCamera() + PortraitCamera());
  // One box given from each of its four corner pairs. The last two need a swap on one axis only,
  // which a swap of whole corners would get wrong.
  const RECT boxes[] = {{0, 0, 150, 110}, {150, 110, 0, 0}, {150, 0, 0, 110}, {0, 110, 150, 0}};
  for (const RECT& b : boxes) {
    SCOPED_TRACE(testing::Message() << b.left << "," << b.top << "," << b.right << "," << b.bottom);
    ASSERT_EQ(Start(kOwnWindow), S_OK);
    ASSERT_TRUE(holder_->Run());
    ASSERT_EQ(holder_->StartSubImageSource(L"1111", L"2222", b.left, b.top, b.right, b.bottom), S_OK);
    CVideoBaseClass* second = holder_->subImageSource();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetState(), 2);  // running with the main source
    // The capture size closest in area to 150 x 110.
    int w = 0, h = 0;
    second->GetResolution(&w, &h);
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 120);
    RECT box{};
    ASSERT_TRUE(holder_->display()->GetSubImageBox(&box));
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 150);
    EXPECT_EQ(box.bottom, 110);
    // Sub-image frames arrive in the capture size, 160 wide, not in the 150 of the box. Messages
    // are pumped for up to five seconds meanwhile.
    EXPECT_TRUE(w32::testing::PumpUntil([&] { return holder_->display()->GetSubFrame().cols == 160; }, 5000));
    holder_->StopSubImageSource();
    EXPECT_EQ(holder_->subImageSource(), nullptr);
    EXPECT_FALSE(holder_->display()->GetSubImageBox(&box));
    // The next round calls Start again with a holder that has let go of its display and source.
    holder_->Release();
  }
}

TEST_F(HolderTest, SubImageSourceWaitsForTheMainSourceToRun) {
  CameraFile file(DocumentCamera() + PortraitCamera());
  ASSERT_EQ(Start(kOwnWindow), S_OK);
  ASSERT_EQ(holder_->StartSubImageSource(L"1111", L"2222", 0, 0, 32, 24), S_OK);
  ASSERT_NE(holder_->subImageSource(), nullptr);
  // State 1 is set up but not running: the main source was not in state 2 when the second one was
  // opened.
  EXPECT_EQ(holder_->subImageSource()->GetState(), 1);
  ASSERT_TRUE(holder_->Run());
  EXPECT_EQ(holder_->subImageSource()->GetState(), 2);
  EXPECT_TRUE(w32::testing::PumpUntil([&] { return !holder_->display()->GetSubFrame().empty(); }, 5000));
}

TEST_F(HolderTest, RunDropsASubImageSourceThatFailsToRun) {
  CameraFile file(DocumentCamera() + PortraitCamera("fault.run_failures = 1\n"));
  ASSERT_EQ(Start(kOwnWindow), S_OK);
  // Succeeds in spite of the fault, because the main source is not running and so the second is
  // not run yet. The failure first shows in Run.
  ASSERT_EQ(holder_->StartSubImageSource(L"1111", L"2222", 0, 0, 32, 24), S_OK);
  EXPECT_TRUE(holder_->Run());
  EXPECT_EQ(holder_->subImageSource(), nullptr);
  RECT box{};
  // The box goes with its source, so the display does not keep an empty one.
  EXPECT_FALSE(holder_->display()->GetSubImageBox(&box));
  EXPECT_EQ(holder_->source()->GetState(), 2);
}

// Covers three ways to fail: nothing started, a second camera that does not open, and one that
// opens but does not run.
TEST_F(HolderTest, SubImageSourceFailuresLeaveNoSecondSource) {
  CameraFile file(DocumentCamera() + PortraitCamera("fault.open_failures = 1\n"));
  holder_ = std::make_unique<mvcam::DeviceHolder>(kOwnWindow);
  // Neither display nor source yet.
  EXPECT_EQ(holder_->StartSubImageSource(L"1111", L"2222", 0, 0, 32, 24), E_FAIL);
  ASSERT_EQ(holder_->Start(nullptr, L"3C4D", L"A1F4", 0, 0, 0, 100, 100), S_OK);
  // The main source and display are fine here; the failure is the second camera's open.
  EXPECT_EQ(holder_->StartSubImageSource(L"1111", L"2222", 0, 0, 32, 24), E_FAIL);
  EXPECT_EQ(holder_->subImageSource(), nullptr);
  // Running main source, second one that cannot run.
  file.Write(DocumentCamera() + PortraitCamera("fault.run_failures = 1\n"));
  // The main source has to run first. Otherwise StartSubImageSource would not try to run the
  // second one and would return success.
  ASSERT_TRUE(holder_->Run());
  EXPECT_EQ(holder_->StartSubImageSource(L"1111", L"2222", 0, 0, 32, 24), E_FAIL);
  EXPECT_EQ(holder_->subImageSource(), nullptr);
}

TEST_F(HolderTest, AngleIsIgnoredUnlessAQuarterTurnAndKeepsItsSign) {
  CameraFile file(DocumentCamera());
  ASSERT_EQ(Start(kOwnWindow), S_OK);
  struct Case {
    int given;
    int stored;
  };
  // The order matters: 45 is ignored, so its expected 90 is what the row before it stored. 450
  // gives 90 as 450 % 360, and 360 gives 0.
  const Case cases[] = {{90, 90}, {45, 90}, {450, 90}, {-90, -90}, {180, 180}, {360, 0}};
  for (const Case& c : cases) {
    holder_->SetAngle(c.given);
    EXPECT_EQ(holder_->rotation(), c.stored) << c.given;
    EXPECT_EQ(holder_->display()->Angle(), c.stored) << c.given;
  }
  holder_->SetAngle(90);
  ASSERT_TRUE(holder_->Run());
  // A quarter turn swaps the sides of the 64 x 48 camera frame.
  EXPECT_TRUE(WaitForFrame(48, 64));
}

TEST_F(HolderTest, CropRectGoesToTheDisplay) {
  CameraFile file(DocumentCamera());
  holder_ = std::make_unique<mvcam::DeviceHolder>(kInWindow);
  // Starts with non-zero values so that the clearing done without a display can be seen.
  RECT rect{1, 2, 3, 4};
  EXPECT_FALSE(holder_->GetCropRect(&rect));
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.bottom, 0);
  EXPECT_FALSE(holder_->SetCropRect(0, 0, 10, 10, 0));
  ASSERT_EQ(holder_->Start(parent_, L"3C4D", L"A1F4", 0, 0, 0, 320, 240), S_OK);
  // From here the display exists, and the box must come back from it unchanged.
  EXPECT_TRUE(holder_->SetCropRect(4, 6, 40, 30, 1));
  ASSERT_TRUE(holder_->GetCropRect(&rect));
  EXPECT_EQ(rect.left, 4);
  EXPECT_EQ(rect.top, 6);
  EXPECT_EQ(rect.right, 40);
  EXPECT_EQ(rect.bottom, 30);
}

TEST_F(HolderTest, MoveWindowTakesTheHolderRectangle) {
  CameraFile file(DocumentCamera());
  ASSERT_EQ(Start(kInWindow), S_OK);
  // rect() returns a reference, so this writes the holder's own rectangle; the window does not
  // move until MoveWindow. Its size is 220 - 20 = 200 by 180 - 30 = 150.
  holder_->rect() = RECT{20, 30, 220, 180};
  holder_->MoveWindow();
  RECT r{};
  GetWindowRect(holder_->display()->GetHWnd(), &r);
  EXPECT_EQ(r.left, 20);
  EXPECT_EQ(r.top, 30);
  EXPECT_EQ(r.right - r.left, 200);
  EXPECT_EQ(r.bottom - r.top, 150);
}

TEST_F(HolderTest, SourceFrameComesFromTheStillOutput) {
  CameraFile file(DocumentCamera("still = YUY2 80x60\n"));
  holder_ = std::make_unique<mvcam::DeviceHolder>(kOwnWindow);
  // Unlike GetResolution, asking for a still does not create a source.
  EXPECT_TRUE(holder_->GetSourceFrame().empty());
  // The still pin argument is 1 here, where the other direct calls of Start pass 0.
  ASSERT_EQ(holder_->Start(nullptr, L"3C4D", L"A1F4", 1, 0, 0, 100, 100), S_OK);
  ASSERT_TRUE(holder_->Run());
  cv::Mat still = holder_->GetSourceFrame();
  // The still size differs from the 64 x 48 preview, so it tells which output the frame came from.
  EXPECT_EQ(still.cols, 80);
  EXPECT_EQ(still.rows, 60);
}

TEST_F(HolderTest, GettersWithoutDisplayOrSourceAreEmpty) {
  holder_ = std::make_unique<mvcam::DeviceHolder>(kInWindow);
  EXPECT_TRUE(holder_->GetDisplayFrame().empty());
  EXPECT_TRUE(holder_->GetComposedFrame().empty());
  EXPECT_TRUE(holder_->GetSourceFrame().empty());
  // Run does not create a source either; without one it reports failure.
  EXPECT_FALSE(holder_->Run());
  holder_->SetAngle(90);
  // The angle is stored even with no display or source to pass it to.
  EXPECT_EQ(holder_->rotation(), 90);
  holder_->MoveWindow();
  holder_->StopSubImageSource();
  holder_->Release();  // never started: nothing to do
  EXPECT_EQ(holder_->display(), nullptr);
}

TEST_F(HolderTest, RecordingWithoutARecorder) {
  CameraFile file(DocumentCamera());
  holder_ = std::make_unique<mvcam::DeviceHolder>(kOwnWindow);
  // The display is checked before the recorder hook, so this is E_POINTER and not the E_NOTIMPL
  // expected below.
  EXPECT_EQ(holder_->StartRecording(L"C:\\v.asf", 64, 48, 10), E_POINTER);
  EXPECT_EQ(holder_->StopRecording(), E_POINTER);
  ASSERT_EQ(holder_->Start(nullptr, L"3C4D", L"A1F4", 0, 0, 0, 100, 100), S_OK);
  // Set by hand, since no recorder can set it here. StopRecording must return for want of a
  // recorder before it touches the flag.
  holder_->display()->SetRecording(true);
  EXPECT_EQ(holder_->StopRecording(), E_POINTER);
  EXPECT_TRUE(holder_->display()->IsRecording());  // left as it was
  holder_->display()->SetRecording(false);
  // This build has no recorder linked in.
  EXPECT_EQ(holder_->StartRecording(L"C:\\v.asf", 64, 48, 10), E_NOTIMPL);
  // The missing hook is noticed before the display is told that recording began.
  EXPECT_FALSE(holder_->display()->IsRecording());
}

TEST(FrameSourceFactory, UsbCameraForKindZeroAndUnknownKinds) {
  // 3 and -1 match no case and take the default branch, the same as 0.
  for (int kind : {0, 3, -1}) {
    auto source = mvcam::CreateFrameSource(kind);
    EXPECT_NE(dynamic_cast<CUSBCamra*>(source.get()), nullptr) << kind;
  }
}

TEST(FrameSourceFactory, KindsWhoseSourcesAreNotBuiltInGiveNothing) {
  EXPECT_EQ(mvcam::CreateFrameSource(mvcam::kTcpFrameSource), nullptr);
  EXPECT_EQ(mvcam::CreateFrameSource(mvcam::kStreamerSource), nullptr);
  mvcam::DeviceHolder holder(1);
  // The kind must be set before Start, which creates the source from it.
  holder.SetSourceKind(mvcam::kStreamerSource);
  // Without a source Start returns before it uses the ids, so their values do not matter, and no
  // display is built.
  EXPECT_EQ(holder.Start(nullptr, L"a", L"b", 0, 0, 0, 10, 10), E_FAIL);
  EXPECT_EQ(holder.display(), nullptr);
}

}  // namespace
