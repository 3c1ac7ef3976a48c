// Cut-page type, rotation, crop box and the preview copy.
#include "api/frame/error_codes.h"
#include "api/session/session_registry.h"
#include "session_fixture.h"

#include <opencv2/core.hpp>

#include <vector>

namespace mvcam {
namespace {

TEST_F(SessionTest, CutPageTypeOfAStoppedSlotIsOnlyStored) {
  CMVCameraInterfacePrivate& session = Discovered();
  // 9 is not checked while the slot is stopped; once a slot runs, a bad type is refused, as the
  // next test shows with 5 and -1.
  EXPECT_EQ(session.SetSlotCutPageType(1, 9), 0);
  EXPECT_EQ(session.Settings(1).cutPageType, 9);
  EXPECT_EQ(session.SetSlotCutPageType(3, 0), err::kBadDevice);
}

TEST_F(SessionTest, CutPageTypesDriveTheDisplay) {
  CMVCameraInterfacePrivate& session = Discovered();
  ASSERT_EQ(session.StartSlot(0, Window(3)), 0);
  // Starting already writes entries, so the comparisons begin after them.
  const size_t before = Journal().calls.size();
  // Joins the entries from a given position on, so one comparison checks the calls, their order
  // and their repeats together.
  auto since = [&](size_t from) {
    std::string s;
    for (size_t i = from; i < Journal().calls.size(); ++i) s += Journal().calls[i] + "; ";
    return s;
  };
  EXPECT_EQ(session.SetSlotCutPageType(0, 1), 0);
  EXPECT_EQ(since(before), "SetOutlineMode 1 0; EnableCropBox 0; EnableCropBox 0; ");
  size_t mark = Journal().calls.size();
  EXPECT_EQ(session.SetSlotCutPageType(0, 2), 0);
  // No box saved yet: the new empty one stays.
  EXPECT_EQ(since(mark), "SetOutlineMode 0 0; EnableCropBox 1; ");
  mark = Journal().calls.size();
  EXPECT_EQ(session.SetSlotCutPageType(0, 0), 0);
  // On leaving type 2 the crop box is read first, before it is switched off, so that it can be
  // restored later.
  EXPECT_EQ(since(mark), "GetCropRect; SetOutlineMode 0 0; EnableCropBox 0; ");
  EXPECT_EQ(session.Settings(0).cutPageType, 0);
  EXPECT_EQ(session.SetSlotCutPageType(0, 5), err::kBadCutPageType);
  EXPECT_EQ(session.SetSlotCutPageType(0, -1), err::kBadCutPageType);
  // A refused type does not replace the stored one.
  EXPECT_EQ(session.Settings(0).cutPageType, 0);
}

TEST_F(SessionTest, MovedCropBoxComesBackWithTypeTwo) {
  CMVCameraInterfacePrivate& session = Discovered();
  ASSERT_EQ(session.StartSlot(0, Window(3)), 0);
  EXPECT_EQ(session.SetSlotCutPageType(0, 2), 0);
  // The user drags the crop box.
  ASSERT_TRUE(session.Holder(0)->SetCropRect(10, 20, 300, 400, 0));
  EXPECT_EQ(session.SetSlotCutPageType(0, 1), 0);
  EXPECT_EQ(session.SetSlotCutPageType(0, 2), 0);
  // After the new empty box, not before it.
  EXPECT_EQ(Journal().calls.end()[-2], "EnableCropBox 1");
  // Switching the crop box on starts a new empty box, so the saved one has to be set afterwards or
  // it would be lost.
  EXPECT_EQ(Journal().calls.end()[-1], "SetCropRect 10 20 300 400 0");
}

// The face engine is loaded from the folder of the code that holds the
// session: this test program's, where no face engine lies.
TEST_F(SessionTest, FaceTrackingTypesNeedTheFaceEngineBesideTheLibrary) {
  CMVCameraInterfacePrivate& session = Discovered();
  ASSERT_EQ(session.StartSlot(0, Window(3)), 0);
  for (int type : {3, 4}) {
    EXPECT_EQ(session.SetSlotCutPageType(0, type), err::kFaceTrackingNotStarted);
    // The type is stored even though the call reports that tracking did not start.
    EXPECT_EQ(session.Settings(0).cutPageType, type);
  }
}

TEST_F(SessionTest, StoredCutPageTypeIsAppliedAtStart) {
  CMVCameraInterfacePrivate& session = Discovered();
  // Before the start there is no display to change, so the outline call counted below can only
  // come from StartSlot.
  EXPECT_EQ(session.SetSlotCutPageType(0, 1), 0);
  ASSERT_EQ(session.StartSlot(0, Window(3)), 0);
  EXPECT_EQ(Journal().Count("SetOutlineMode 1 0"), 1);
}

TEST_F(SessionTest, AngleIsCheckedOnlyOnAStartedSlot) {
  CMVCameraInterfacePrivate& session = Discovered();
  // Accepted and stored while the slot is stopped, though a running slot refuses the same value.
  EXPECT_EQ(session.SetSlotAngle(0, 45), 0);
  EXPECT_EQ(session.Settings(0).angle, 45);
  ASSERT_EQ(session.StartSlot(0, Window(3)), 0);
  EXPECT_EQ(Journal().Count("SetAngle"), 0);  // the start ignores 45
  EXPECT_EQ(session.SetSlotAngle(0, 45), err::kBadAngle);
  EXPECT_EQ(session.SetSlotAngle(3, 270), 0);  // device 3 is slot 0
  EXPECT_EQ(Journal().Count("SetAngle 270"), 1);
  EXPECT_EQ(session.Settings(0).angle, 270);
  EXPECT_EQ(session.SetSlotAngle(4, 90), err::kBadDevice);
  EXPECT_EQ(session.SetSlotAngle(-1, 90), err::kBadDevice);
}

TEST_F(SessionTest, CropRectGoesToTheCurrentSlot) {
  scripted::HolderScript script;
  CMVCameraInterfacePrivate& session = Discovered();
  // The current device is set through a free function, not on the session, so a test that depends
  // on it sets it itself.
  SetCurrentDeviceIndex(5);
  EXPECT_EQ(session.SetCurrentCropRect(1, 2, 3, 4), err::kBadDevice);
  SetCurrentDeviceIndex(0);
  EXPECT_EQ(session.SetCurrentCropRect(1, 2, 3, 4), err::kNotStarted);
  ASSERT_EQ(session.StartSlot(0, Window(3)), 0);
  EXPECT_EQ(session.SetCurrentCropRect(10, 20, 30, 40), 0);
  // The arguments are left, top, width and height, while the holder takes edges: 10 + 30 = 40 and
  // 20 + 40 = 60.
  EXPECT_EQ(Journal().calls.back(), "SetCropRect 10 20 40 60 0");

  // Edges beyond int, negative sides, and boxes outside the frame the
  // display holds are refused before they reach the display.
  const int bad[][4] = {{INT32_MAX, 0, 10, 10}, {0, 0, -10, 10}, {0, INT32_MAX - 1, 5, 5}};
  for (auto& r : bad) EXPECT_EQ(session.SetCurrentCropRect(r[0], r[1], r[2], r[3]), err::kCropRefused) << r[0];
  // Still the one accepted call from above.
  EXPECT_EQ(Journal().Count("SetCropRect"), 1);

  // cv::Mat takes rows first, so this frame is 200 wide and 100 high.
  script.displayFrame = cv::Mat(100, 200, CV_8UC3, cv::Scalar::all(0));
  scripted::SetHolderScript(script);
  // Discovered() replaces the fixture's session, so the earlier reference must not be used from
  // here on.
  CMVCameraInterfacePrivate& framed = Discovered();
  ASSERT_EQ(framed.StartSlot(0, Window(3)), 0);
  // 150 + 60 = 210, beyond the width of 200.
  EXPECT_EQ(framed.SetCurrentCropRect(150, 50, 60, 10), err::kCropRefused);  // past the right edge
  EXPECT_EQ(framed.SetCurrentCropRect(-1, 0, 10, 10), err::kCropRefused);
  // Ends exactly on the frame's edges, 150 + 50 = 200 and 50 + 50 = 100, which is still inside.
  EXPECT_EQ(framed.SetCurrentCropRect(150, 50, 50, 50), 0);
  EXPECT_EQ(framed.SetCurrentCropRect(0, 0, 0, 0), 0);  // clears the box

  script.cropAccepted = false;
  // Without a frame there are no bounds to check against, so the refusal below comes from the
  // holder itself.
  script.displayFrame = cv::Mat();
  scripted::SetHolderScript(script);
  CMVCameraInterfacePrivate& refusing = Discovered();
  ASSERT_EQ(refusing.StartSlot(0, Window(3)), 0);
  EXPECT_EQ(refusing.SetCurrentCropRect(10, 20, 30, 40), err::kCropRefused);
}

class PreviewCopyTest : public SessionTest {
 protected:
  // A session whose slot 0 runs with `script` and a capture size of w x h.
  CMVCameraInterfacePrivate& Running(const scripted::HolderScript& script, int w, int h) {
    // Order matters: the script before the holder is made, and the capture size after the start,
    // so that nothing done while starting overwrites it.
    scripted::SetHolderScript(script);
    CMVCameraInterfacePrivate& session = Discovered();
    EXPECT_EQ(session.StartSlot(0, Window(3)), 0);
    session.Settings(0).width = w;
    session.Settings(0).height = h;
    SetCurrentDeviceIndex(0);
    return session;
  }
};

TEST_F(PreviewCopyTest, RefusedWhenTheCurrentSlotDoesNotRun) {
  CMVCameraInterfacePrivate& session = Discovered();
  std::vector<unsigned char> buffer(16);
  SetCurrentDeviceIndex(0);
  EXPECT_EQ(session.CopyPreviewImage(buffer.data()), err::kSlotNotRunning);
  SetCurrentDeviceIndex(-1);
  EXPECT_EQ(session.CopyPreviewImage(buffer.data()), err::kSlotNotRunning);
  // The default script holds an empty display frame, so the slot runs but has nothing to copy.
  EXPECT_EQ(Running({}, 2, 2).CopyPreviewImage(buffer.data()), err::kEmptyImage);
}

TEST_F(PreviewCopyTest, BgrRowsBottomFirst) {
  scripted::HolderScript script;
  script.displayFrame = cv::Mat(3, 2, CV_8UC3);
  // Numbers the bytes 1 to 18. Each row is 2 pixels of 3 bytes, so the rows are 1 to 6, 7 to 12
  // and 13 to 18, and the copy must begin with 13.
  for (int i = 0; i < 18; ++i) script.displayFrame.data[i] = static_cast<unsigned char>(i + 1);
  CMVCameraInterfacePrivate& session = Running(script, 2, 3);
  // One byte more than the 18 needed. The last keeps 0xEE only if the rows are packed without
  // padding and nothing is written past the end.
  std::vector<unsigned char> buffer(19, 0xEE);
  EXPECT_EQ(session.CopyPreviewImage(buffer.data()), 0);
  const std::vector<unsigned char> rows(buffer.begin(), buffer.begin() + 18);
  EXPECT_EQ(rows, (std::vector<unsigned char>{13, 14, 15, 16, 17, 18, 7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(buffer[18], 0xEE);
  // The frame is only read, never written.
  for (int i = 0; i < 18; ++i) EXPECT_EQ(script.displayFrame.data[i], i + 1);
}

TEST_F(PreviewCopyTest, GreyAndFourChannelFramesAreWidenedRowByRow) {
  scripted::HolderScript script;
  script.displayFrame = (cv::Mat_<unsigned char>(2, 2) << 7, 9, 1, 2);
  CMVCameraInterfacePrivate& grey = Running(script, 2, 2);
  std::vector<unsigned char> buffer(12);
  EXPECT_EQ(grey.CopyPreviewImage(buffer.data()), 0);
  // Each grey value is repeated for the three channels, with the bottom row 1, 2 ahead of the top
  // row 7, 9.
  EXPECT_EQ(buffer, (std::vector<unsigned char>{1, 1, 1, 2, 2, 2, 7, 7, 7, 9, 9, 9}));

  script.displayFrame = cv::Mat(2, 1, CV_8UC4);
  script.displayFrame.at<cv::Vec4b>(0, 0) = cv::Vec4b(1, 2, 3, 4);
  script.displayFrame.at<cv::Vec4b>(1, 0) = cv::Vec4b(5, 6, 7, 8);
  CMVCameraInterfacePrivate& four = Running(script, 1, 2);
  buffer.assign(6, 0);
  EXPECT_EQ(four.CopyPreviewImage(buffer.data()), 0);
  // The fourth channel, 4 and 8, is dropped, and the lower pixel comes first.
  EXPECT_EQ(buffer, (std::vector<unsigned char>{5, 6, 7, 1, 2, 3}));

  script.displayFrame = cv::Mat(1, 1, CV_16UC3, cv::Scalar::all(1));
  CMVCameraInterfacePrivate& deep = Running(script, 1, 1);
  // Three channels are not enough: 16-bit samples are refused, as the output has one byte per
  // channel.
  EXPECT_EQ(deep.CopyPreviewImage(buffer.data()), err::kWriteFailed);
}

TEST_F(PreviewCopyTest, AFrameOfAnotherSizeThanTheCallerWasToldIsRefused) {
  scripted::HolderScript script;
  script.displayFrame = cv::Mat(480, 640, CV_8UC3, cv::Scalar(1, 2, 3));
  CMVCameraInterfacePrivate& session = Running(script, 10, 5);  // opened at 10 x 5
  // A 10 x 5 image needs 150 bytes, or 160 with each 30-byte row rounded up to 32. The 640x480
  // frame needs 921600, so copying it here would overrun the buffer.
  std::vector<unsigned char> buffer(160, 0xEE);
  EXPECT_EQ(session.CopyPreviewImage(buffer.data()), err::kWriteFailed);
  EXPECT_EQ(buffer, std::vector<unsigned char>(160, 0xEE));
  // Told the frame's size, the caller gets the whole frame.
  int32_t w = 0, h = 0;
  session.PreviewSize(w, h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  buffer.assign(640 * 480 * 3, 0);
  // Passing the size the caller was told makes the check use it in place of the slot's 10 x 5.
  EXPECT_EQ(session.CopyPreviewImage(buffer.data(), &w, &h), 0);
  // The last byte is the third channel of the last pixel, so the copy reached the end.
  EXPECT_EQ(buffer.back(), 3);
}

TEST_F(PreviewCopyTest, SizeWithoutAFrameIsTheCamerasTurnedByTheAngle) {
  scripted::HolderScript script;
  CMVCameraInterfacePrivate& session = Running(script, 40, 30);
  int32_t w = 0, h = 0;
  session.PreviewSize(w, h);
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 30);
  ASSERT_EQ(session.SetSlotAngle(0, 90), 0);
  session.PreviewSize(w, h);
  // A quarter turn swaps the sides, 40 x 30 becoming 30 x 40, as a turned frame would have.
  EXPECT_EQ(w, 30);
  EXPECT_EQ(h, 40);
  SetCurrentDeviceIndex(-1);
  session.PreviewSize(w, h);
  // Without a current slot both outputs are set to 0, not left at the 30 and 40 from before.
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

TEST_F(PreviewCopyTest, StillOutputFrameWhenTheSlotRunsOnIt) {
  scripted::HolderScript script;
  script.displayFrame = cv::Mat(1, 1, CV_8UC3, cv::Scalar(1, 1, 1));
  script.sourceFrame = cv::Mat(1, 1, CV_8UC3, cv::Scalar(5, 6, 7));
  CMVCameraInterfacePrivate& session = Running(script, 1, 1);
  // Makes the copy read the source frame, 5, 6, 7, where it would otherwise take the display
  // frame, 1, 1, 1.
  session.Settings(0).stillPinChosen = true;
  std::vector<unsigned char> buffer(3);
  EXPECT_EQ(session.CopyPreviewImage(buffer.data()), 0);
  EXPECT_EQ(buffer, (std::vector<unsigned char>{5, 6, 7}));
}

}  // namespace
}  // namespace mvcam
