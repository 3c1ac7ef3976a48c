// Both kinds of display: frames from the input slot to the kept frame and
// the canvas, the operations every kind shares, cut images and composing.
#include "display_fixture.h"

#include "capture/display/display_messages.h"

#include <w32/gdi.h>

namespace {

using namespace displaytest;

TEST_P(DisplayTest, FramesArriveAndAreKeptAsDeepCopies) {
  Make();
  EXPECT_TRUE(display_->GetFrame().empty());
  cv::Mat picture = Quarters(64, 48);
  ASSERT_TRUE(Show(picture));
  cv::Mat copy = display_->GetFrame();
  // Writes over the copy only. If GetFrame shared its pixels, the next read would return this
  // colour and not the picture.
  copy.setTo(cv::Scalar(1, 2, 3));
  EXPECT_EQ(MaxDifference(display_->GetFrame(), picture), 0);
  // A later frame replaces it.
  cv::Mat next = Coordinates(64, 48);
  EXPECT_TRUE(Show(next));
  // Both counters are checked because a frame can be received without being shown. Here the two
  // frames went through one at a time, so none was dropped.
  EXPECT_EQ(display_->FramesReceived(), 2u);
  EXPECT_EQ(display_->FramesShown(), 2u);
}

// The preview copy reads the kept frame without copying it, and its size
// alone: a frame once kept is never written again, so a reader may hold it
// while newer frames come.
TEST_P(DisplayTest, SharedFrameAndSizeAreTheKeptFrameUntouchedByLaterFrames) {
  Make();
  EXPECT_TRUE(display_->ShareFrame().empty());
  EXPECT_EQ(display_->FrameSize(), cv::Size());
  const cv::Mat picture = Quarters(64, 48);
  ASSERT_TRUE(Show(picture));
  EXPECT_EQ(display_->FrameSize(), cv::Size(64, 48));
  // Held across all the frames below, this header keeps the buffer in use, so the display must put
  // newer frames elsewhere.
  const cv::Mat shared = display_->ShareFrame();
  EXPECT_EQ(MaxDifference(shared, picture), 0);
  // Quarters holds only 0 and 255, so the inverse differs by 255 in each channel and any write
  // into the shared buffer shows.
  const cv::Mat inverted = cv::Scalar::all(255) - picture;
  const cv::Mat next = Coordinates(64, 48);
  // Six frames give a reused buffer several chances to come round again. The last index, 5, is
  // odd, so next is the frame kept at the end.
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(Show(i % 2 ? next : inverted)) << i;
  EXPECT_EQ(MaxDifference(shared, picture), 0);
  EXPECT_EQ(MaxDifference(display_->ShareFrame(), next), 0);
  // Turned frames tell their turned size, as their copies do.
  ASSERT_TRUE(display_->SetAngle(90));
  ASSERT_TRUE(Show(next, cv::ROTATE_90_CLOCKWISE));
  EXPECT_EQ(display_->FrameSize(), display_->GetFrame().size());
  // A quarter turn swaps the sides, so 64 x 48 is reported as 48 x 64.
  EXPECT_EQ(display_->FrameSize(), cv::Size(48, 64));
}

TEST_P(DisplayTest, YuyAndMjpgFramesArriveToo) {
  Make();
  mvcam::FrameSlot* in = display_->InputSlot(0);
  // The slot holds one frame at a time, so it must be free before the next is put in.
  ASSERT_TRUE(w32::testing::PumpUntil([&] { return mvcam::FrameSlotAcceptsFrame(*in); }, 3000));
  // In video range, luma 235 with both chroma values at the neutral 128 is full white, hence 255
  // in all three channels below.
  Put(*in, MEDIASUBTYPE_YUY2, FlatYuy2(32, 16, 235, 128, 128), 32, 16);
  // The width tells which frame has arrived: 32 for this one and 40 for the MJPG one, so the older
  // frame can't be mistaken for the newer.
  ASSERT_TRUE(w32::testing::PumpUntil([&] { return display_->GetFrame().cols == 32; }, 5000));
  EXPECT_EQ(display_->GetFrame().at<cv::Vec3b>(5, 5), cv::Vec3b(255, 255, 255));
  cv::Mat picture = Quarters(40, 24);
  ASSERT_TRUE(w32::testing::PumpUntil([&] { return mvcam::FrameSlotAcceptsFrame(*in); }, 3000));
  Put(*in, MEDIASUBTYPE_MJPG, Jpeg(picture, 100), 40, 24);
  ASSERT_TRUE(w32::testing::PumpUntil([&] { return display_->GetFrame().cols == 40; }, 5000));
  // JPEG is lossy even at quality 100, so a small difference per channel is allowed where the
  // other formats are compared exactly.
  EXPECT_LE(MaxDifference(display_->GetFrame(), picture), 8);
}

TEST_P(DisplayTest, TheCanvasShowsTheFrame) {
  Make();
  ASSERT_TRUE(Show(Quarters(64, 48)));
  Pump();
  w32::Image screen;
  // The picture (not enlarged) sits in the middle of the display window.
  HWND shown = display_->GetHWnd();
  // Painting follows the frame's arrival, so the window is captured again until it matches. The
  // picture is 64 x 48 and centred; going 16 across and 12 down from the middle lands in the
  // centre of a quarter. The screenshot is written only when the assertion fails.
  ASSERT_TRUE(w32::testing::PumpUntil(
      [&] {
        Pump();
        return w32::testing::CaptureWindow(shown, &screen) &&
               screen.GetPixel(screen.GetWidth() / 2 - 16, screen.GetHeight() / 2 - 12) == RGB(0, 0, 255) &&
               screen.GetPixel(screen.GetWidth() / 2 + 16, screen.GetHeight() / 2 + 12) == RGB(255, 255, 255);
      },
      3000))
      << (w32::testing::DumpWindowPng(shown, L"/tmp/display_canvas.png"), "see /tmp/display_canvas.png");
}

TEST_P(DisplayTest, AngleIsStoredModuloAFullTurnAndTurnsTheFrames) {
  Make();
  ASSERT_TRUE(Show(Quarters(64, 48)));
  // One full turn is taken off: 450 - 360 = 90.
  EXPECT_TRUE(display_->SetAngle(450));
  EXPECT_EQ(display_->Angle(), 90);
  // Only quarter turns are accepted. A refused angle must leave the stored one as it was.
  EXPECT_FALSE(display_->SetAngle(45));
  EXPECT_EQ(display_->Angle(), 90);
  EXPECT_TRUE(Show(Coordinates(64, 48), cv::ROTATE_90_CLOCKWISE));
  EXPECT_TRUE(display_->SetAngle(-90));
  // The remainder keeps its sign, so -90 is read back as -90 and not as 270, though both turn the
  // frame the same way.
  EXPECT_EQ(display_->Angle(), -90);
  EXPECT_TRUE(Show(Coordinates(64, 48), cv::ROTATE_90_COUNTERCLOCKWISE));
}

TEST_P(DisplayTest, MarginsAreRoundedToMultiplesOfFourAndCutTheFrame) {
  Make();
  // The pairs are input and stored value. They fit adding 2, dividing by 4 towards zero and
  // multiplying by 4: 6 gives 8 / 4 * 4 = 8, and 13 gives 15 / 4 * 4 = 12. Below zero this isn't
  // the nearest multiple: -7 gives -5 / 4 * 4 = -4.
  const int cases[][2] = {{0, 0}, {1, 0}, {2, 4}, {5, 4}, {6, 8}, {-1, 0}, {-6, -4}, {-7, -4}, {13, 12}};
  for (const auto& c : cases) {
    display_->SetMargins(c[0], c[0], c[0], c[0]);
    int l, t, r, b;
    display_->GetMargins(&l, &t, &r, &b);
    EXPECT_EQ(l, c[1]) << c[0];
    EXPECT_EQ(b, c[1]) << c[0];
  }
  // Leaves 64 - 4 = 60 columns and 48 - 8 = 40 rows, starting at (4, 8).
  display_->SetMargins(4, 8, 0, 0);
  cv::Mat picture = Coordinates(64, 48);
  Feed(picture);
  EXPECT_TRUE(WaitForFrame(picture(cv::Rect(4, 8, 60, 40))));
}

TEST_P(DisplayTest, ApplyMarginsKeepsTheRectangleWhenAMarginIsUnsetOrNothingIsLeft) {
  Make();
  struct Case {
    int margins[4];
    RECT expected;
  };
  // The first case moves all four edges inwards: right is 100 - 12 = 88 and bottom 100 - 16 = 84.
  // In the second, one negative margin cancels the other three. In the third, 52 + 48 uses up the
  // whole width, so the rectangle stays whole instead of becoming empty.
  const Case cases[] = {{{4, 8, 12, 16}, {4, 8, 88, 84}},
                        {{-8, 8, 12, 16}, {0, 0, 100, 100}},
                        {{52, 0, 48, 0}, {0, 0, 100, 100}},
                        {{0, 0, 0, 0}, {0, 0, 100, 100}}};
  for (const Case& c : cases) {
    display_->SetMargins(c.margins[0], c.margins[1], c.margins[2], c.margins[3]);
    // ApplyMargins changes the rectangle in place, so each case starts from a fresh one.
    RECT r{0, 0, 100, 100};
    display_->ApplyMargins(&r);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
  }
}

TEST_P(DisplayTest, CropBoxIsSetReadAndRemoved) {
  Make();
  ASSERT_TRUE(Show(Quarters(64, 48)));
  RECT box{};
  EXPECT_FALSE(display_->GetCropBox(&box));
  // Corners outside the frame are pulled in: left -5 and top -3 both become 0, while right and
  // bottom stay as given.
  EXPECT_TRUE(display_->SetCropBox(-5, -3, 20, 10, 0));
  ASSERT_TRUE(display_->GetCropBox(&box));
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.right, 20);
  EXPECT_EQ(box.bottom, 10);
  display_->EnableCropBox(false);
  EXPECT_FALSE(display_->GetCropBox(&box));
  // Switching the crop box on ends outline mode; outline mode removes it.
  display_->SetOutlineMode(true, false, 0.05f);
  EXPECT_TRUE(display_->OutlineMode());
  EXPECT_FLOAT_EQ(display_->OutlineAreaFraction(), 0.05f);
  // Zero is the expected result here, unlike the setters around it that return true.
  EXPECT_EQ(display_->EnableCropBox(true), 0);
  EXPECT_FALSE(display_->OutlineMode());
  EXPECT_TRUE(display_->GetCropBox(&box));
  display_->SetOutlineMode(true, true, 0.03f);
  EXPECT_FALSE(display_->GetCropBox(&box));
  EXPECT_TRUE(display_->SeveralOutlines());
  // The choice of several outlines is one setting for both modes. Passing false here undoes the
  // true given with outline mode above.
  display_->SetOutlineDrawing(true, false, 0.1f);
  EXPECT_TRUE(display_->OutlineDrawing());
  EXPECT_FALSE(display_->SeveralOutlines());
  // The two modes have separate switches, so ending outline mode must leave outline drawing on.
  display_->SetOutlineMode(false, false, 0.03f);
  EXPECT_FALSE(display_->OutlineMode());
  EXPECT_TRUE(display_->OutlineDrawing());
}

TEST_P(DisplayTest, CutImagesFollowOutlinesCropBoxOrTheWholeFrame) {
  Make();
  // Before the first frame there is nothing to cut, and the result is an empty list, not a list
  // with an empty picture.
  EXPECT_TRUE(display_->GetCutImages().empty());
  cv::Mat picture = Coordinates(64, 48);
  ASSERT_TRUE(Show(picture));
  // Neither outlines nor crop box: the composed frame.
  auto images = display_->GetCutImages();
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(MaxDifference(images[0], picture), 0);
  struct Case {
    RECT box;
    cv::Rect part;  // empty: no image
  };
  // A box inside the frame is cut as it is. One that reaches past the edge is clipped: from (40,
  // 30) only 64 - 40 = 24 by 48 - 30 = 18 pixels are left. One wholly outside gives no image.
  const Case cases[] = {{{8, 4, 24, 20}, cv::Rect(8, 4, 16, 16)},
                        {{40, 30, 100, 90}, cv::Rect(40, 30, 24, 18)},
                        {{70, 50, 90, 60}, cv::Rect()}};
  for (const Case& c : cases) {
    ASSERT_TRUE(display_->SetCropBox(c.box.left, c.box.top, c.box.right, c.box.bottom, 0));
    images = display_->GetCutImages();
    if (c.part.empty()) {
      EXPECT_TRUE(images.empty());
    } else {
      ASSERT_EQ(images.size(), 1u);
      EXPECT_EQ(MaxDifference(images[0], picture(c.part)), 0);
    }
  }
  // Outline mode with no document in view: the whole frame.
  display_->SetOutlineMode(true, false, 0.03f);
  // Switching to outline mode also removes the last crop box. Frames are fed repeatedly because
  // the outlines come with a drawn frame, so the first reads may still follow the earlier state.
  ASSERT_TRUE(w32::testing::PumpUntil(
      [&] {
        Feed(picture);
        images = display_->GetCutImages();
        return images.size() == 1 && images[0].size() == picture.size() &&
               MaxDifference(images[0], picture) == 0;
      },
      5000));
}

TEST_P(DisplayTest, ComposedFrameCarriesTheSubImageBoxPicture) {
  Make();
  w32::Image image;
  // With no frame yet, composing must leave the image without a bitmap.
  display_->ComposeFrame(image);
  EXPECT_TRUE(image.IsNull());
  cv::Mat picture = Quarters(64, 48);
  ASSERT_TRUE(Show(picture));
  display_->ComposeFrame(image);
  ASSERT_FALSE(image.IsNull());
  EXPECT_EQ(image.GetWidth(), 64);
  EXPECT_EQ(image.GetHeight(), 48);
  EXPECT_EQ(image.GetBPP(), 24);
  EXPECT_FALSE(image.IsTopDown());
  // GetPixel takes x before y and gives red, green, blue, while cv::Mat takes the row first and
  // holds blue, green, red. Blue at the top left is therefore RGB(0, 0, 255) here and Vec3b(255,
  // 0, 0) further down.
  EXPECT_EQ(image.GetPixel(60, 44), RGB(255, 255, 255));
  EXPECT_EQ(image.GetPixel(2, 2), RGB(0, 0, 255));
  // A yellow portrait in a box at the top left.
  EXPECT_TRUE(display_->AddSubImageBox(RECT{0, 0, 16, 12}));
  RECT box{};
  ASSERT_TRUE(display_->GetSubImageBox(&box));
  EXPECT_EQ(box.right, 16);
  // The same size as the box, so the portrait fills it and the pixel checked at its middle is
  // plain yellow.
  cv::Mat portrait(12, 16, CV_8UC3, cv::Scalar(0, 255, 255));
  Feed(portrait, 1);
  ASSERT_TRUE(w32::testing::PumpUntil([&] { return !display_->GetSubFrame().empty(); }, 5000));
  EXPECT_EQ(MaxDifference(display_->GetSubFrame(), portrait), 0);
  display_->ComposeFrame(image);
  EXPECT_EQ(image.GetPixel(8, 6), RGB(255, 255, 0));
  // With neither outlines nor a crop box, the cut image is the composed frame, so it includes the
  // portrait.
  auto images = display_->GetCutImages();
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].at<cv::Vec3b>(6, 8), cv::Vec3b(0, 255, 255));
  EXPECT_EQ(display_->GetFrame().at<cv::Vec3b>(6, 8), cv::Vec3b(255, 0, 0));  // the frame itself is clean
  display_->RemoveSubImageBox();
  EXPECT_FALSE(display_->GetSubImageBox(&box));
}

TEST_P(DisplayTest, ComposeForRecordingOnlyWhileRecording) {
  Make();
  ASSERT_TRUE(Show(Quarters(64, 48)));
  w32::Image image;
  // The odd size serves as a mark: while it is still 4 wide, nothing was composed into the image.
  image.Create(4, 4, 24);
  display_->ComposeForRecording(image);
  EXPECT_EQ(image.GetWidth(), 4);
  display_->SetRecording(true);
  display_->ComposeForRecording(image);
  EXPECT_EQ(image.GetWidth(), 64);
}

TEST_P(DisplayTest, WaterMarkIsSetReadAndRemoved) {
  Make();
  ASSERT_TRUE(Show(Quarters(64, 48)));
  mvcam::WaterMarkInfo info;
  EXPECT_FALSE(display_->GetWaterMark(&info));
  info.text = L"VM";
  info.left = info.right = 32;
  info.top = info.bottom = 24;
  info.fontHeight = 12;
  EXPECT_TRUE(display_->SetWaterMark(info));
  // A fresh structure, so the text found in it can only have come from the display.
  mvcam::WaterMarkInfo back;
  ASSERT_TRUE(display_->GetWaterMark(&back));
  EXPECT_EQ(back.text, L"VM");
  display_->RemoveWaterMark();
  EXPECT_FALSE(display_->GetWaterMark(&back));
}

TEST_P(DisplayTest, OverlayAndWheelZoomReachTheCanvas) {
  Make();
  EXPECT_TRUE(display_->SetOverlayImage(cv::Mat(4, 4, CV_8UC3, cv::Scalar(1, 2, 3)), SRCAND));
  // An empty picture is accepted too, as a valid call and not an error.
  EXPECT_TRUE(display_->SetOverlayImage(cv::Mat(), SRCCOPY));
  EXPECT_EQ(display_->EnableWheelZoom(0), 0);
  EXPECT_EQ(display_->EnableWheelZoom(1), 0);
}

TEST_P(DisplayTest, DoubleClickReachesTheCallersWindow) {
  Make(/*ownWindowInParent=*/true);
  ASSERT_TRUE(Show(Quarters(64, 48)));
  // The two kinds differ in which window takes the mouse: one display's own handle is the canvas,
  // the other's canvas is the first child of its window.
  HWND canvas = GetParam() == Kind::InWindow ? display_->GetHWnd() : GetWindow(display_->GetHWnd(), GW_CHILD);
  ASSERT_NE(canvas, nullptr);
  // A click left over from an earlier test could pair with the first one here and make a double
  // click too early.
  w32::testing::ForgetLastClick();
  ASSERT_TRUE(w32::testing::InjectMouse(canvas, WM_LBUTTONDOWN, 30, 30));
  ASSERT_TRUE(w32::testing::InjectMouse(canvas, WM_LBUTTONUP, 30, 30));
  ASSERT_TRUE(w32::testing::InjectMouse(canvas, WM_LBUTTONDOWN, 30, 30));
  ASSERT_TRUE(w32::testing::InjectMouse(canvas, WM_LBUTTONUP, 30, 30));
  // The notice may come after the injected clicks return, so messages are pumped until it does.
  // The two clicks must count as one double click.
  EXPECT_TRUE(w32::testing::PumpUntil([] { return ParentDoubleClicks() == 1; }, 3000));
}

TEST_P(DisplayTest, ShowAndMoveTheDisplayWindow) {
  Make(/*ownWindowInParent=*/true);
  HWND window = display_->GetHWnd();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_TRUE(display_->Show(false));
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_TRUE(display_->Show(true));
  EXPECT_TRUE(IsWindowVisible(window));
  // The arguments are edges, not a size: 220 - 20 = 200 wide and 180 - 30 = 150 high. Only the
  // size is compared, because GetWindowRect gives screen coordinates and the window sits in a
  // parent.
  EXPECT_TRUE(display_->Move(20, 30, 220, 180));
  RECT r{};
  GetWindowRect(window, &r);
  EXPECT_EQ(r.right - r.left, 200);
  EXPECT_EQ(r.bottom - r.top, 150);
}

// Runs the tests above once for each kind of display, so an expectation added to one of them must
// hold for both.
INSTANTIATE_TEST_SUITE_P(Kinds, DisplayTest, ::testing::Values(Kind::OwnWindow, Kind::InWindow), KindName);

}  // namespace
