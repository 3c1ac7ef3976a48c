// The preview of camera types 1, 3 and 4: the fit of a frame in control
// 207, the timer that paints it, and the crop rectangle dragged over it.
#include "camera_client.h"
#include "module_state.h"
#include "picture_dialog.h"
#include "video_preview.h"

#include <ck_test/solid_picture.h>
#include <w32/gdi.h>
#include <w32/testing/ui.h>
#include <w32/user.h>

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

using camera_test::ClientFolder;
using camera_test::Journal;
using camera_test::Script;

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// Writes left, top, right, bottom; a failed comparison then shows the numbers, which a RECT by
// itself would not.
std::string Text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// The frame is scaled until it touches the control on one axis, and the spare room on the other is
// split in half. For 640 x 480 in 400 x 400 the width becomes 400, the height 400 * 480 / 640 =
// 300, and y is (400 - 300) / 2 = 50.
TEST(PreviewFit, KeepsTheAspectRatioAndEnlargesWithColorOnColorOnly) {
  // Frame size, control size, then the expected position, size and stretch mode. The mode depends
  // on the fitted size, not on the control: 640 x 480 in 800 x 300 comes out 400 wide, which is a
  // reduction, hence HALFTONE.
  struct Case {
    int w, h, cw, ch;
    int x, y, dw, dh, mode;
  } cases[] = {
      {640, 480, 400, 400, 0, 50, 400, 300, HALFTONE},
      {320, 240, 800, 700, 0, 50, 800, 600, COLORONCOLOR},
      {480, 640, 400, 400, 50, 0, 300, 400, HALFTONE},
      {2592, 1944, 768, 500, 51, 0, 666, 500, HALFTONE},
      {320, 240, 800, 300, 200, 0, 400, 300, COLORONCOLOR},
      {640, 480, 800, 300, 200, 0, 400, 300, HALFTONE},  // narrower than the frame
      {640, 480, 640, 480, 0, 0, 640, 480, HALFTONE},    // same size
      {641, 481, 1000, 1000, 0, 125, 1000, 750, COLORONCOLOR},
  };
  // Fractions are dropped: 2592 x 1944 in 768 x 500 gives a width of 500 * 2592 / 1944 = 666.67,
  // so 666, and x is (768 - 666) / 2 = 51.
  for (const Case& c : cases) {
    PreviewFit f = FitFrame(c.w, c.h, c.cw, c.ch);
    EXPECT_EQ(f.x, c.x) << c.w << "x" << c.h << " in " << c.cw << "x" << c.ch;
    EXPECT_EQ(f.y, c.y) << c.w << "x" << c.h << " in " << c.cw << "x" << c.ch;
    EXPECT_EQ(f.width, c.dw) << c.w << "x" << c.h << " in " << c.cw << "x" << c.ch;
    EXPECT_EQ(f.height, c.dh) << c.w << "x" << c.h << " in " << c.cw << "x" << c.ch;
    EXPECT_EQ(f.mode, c.mode) << c.w << "x" << c.h << " in " << c.cw << "x" << c.ch;
  }
}

// A negative size counts as empty too. Width and height 0 are what tells the caller to paint
// nothing; the position is left unchecked.
TEST(PreviewFit, AnEmptyFrameOrControlPaintsNothing) {
  const int sizes[][4] = {{0, 480, 400, 400}, {640, 0, 400, 400}, {640, 480, 0, 400},
                          {640, 480, 400, 0}, {-5, 480, 400, 400}};
  for (const auto& s : sizes) {
    PreviewFit f = FitFrame(s[0], s[1], s[2], s[3]);
    EXPECT_EQ(f.width, 0);
    EXPECT_EQ(f.height, 0);
  }
}

// The result has left <= right and top <= bottom for any drag direction. A press without movement
// gives an empty rectangle at that point.
TEST(CropRectangle, SpansTwoPointsWhicheverWayTheyLie) {
  EXPECT_EQ(Text(SpanRect({10, 20}, {30, 40})), "10,20,30,40");
  EXPECT_EQ(Text(SpanRect({30, 40}, {10, 20})), "10,20,30,40");
  EXPECT_EQ(Text(SpanRect({30, 20}, {10, 40})), "10,20,30,40");
  EXPECT_EQ(Text(SpanRect({5, 5}, {5, 5})), "5,5,5,5");
}

// The crop and the image share the control's coordinates. The image's corner is subtracted, then
// the rest is scaled by frame size over image size: x is 100 * 640 / 400 = 160 and y is (100 - 50)
// * 480 / 300 = 80.
TEST(CropRectangle, ScalesToFramePixelsTruncatingTowardZero) {
  struct Case {
    RECT crop, image;
    int w, h;
    int x, y, cw, ch;
  } cases[] = {
      {{100, 100, 300, 200}, {0, 50, 400, 350}, 640, 480, 160, 80, 320, 160},
      {{0, 50, 400, 350}, {0, 50, 400, 350}, 640, 480, 0, 0, 640, 480},
      {{51, 0, 52, 1}, {51, 0, 717, 500}, 2592, 1944, 0, 0, 3, 3},  // 3.89 becomes 3
      {{10, 60, 11, 61}, {0, 50, 3, 53}, 10, 10, 33, 33, 3, 3},
      {{0, 0, 0, 0}, {20, 20, 40, 40}, 100, 100, -100, -100, 0, 0},  // toward zero, not down
  };
  // The last two cases lie outside the image and are not clamped: (0 - 20) * 100 / 20 stays -100.
  // Keeping the crop inside is left to the mouse handling.
  for (const Case& c : cases) {
    FrameCrop out;
    ASSERT_TRUE(ScaleCropToFrame(c.crop, c.image, c.w, c.h, &out)) << Text(c.crop);
    EXPECT_EQ(out.x, c.x) << Text(c.crop);
    EXPECT_EQ(out.y, c.y) << Text(c.crop);
    EXPECT_EQ(out.width, c.cw) << Text(c.crop);
    EXPECT_EQ(out.height, c.ch) << Text(c.crop);
  }
  FrameCrop out;
  // An image without width or height would be a divisor of zero, so the call answers false.
  EXPECT_FALSE(ScaleCropToFrame({1, 1, 2, 2}, {5, 5, 5, 9}, 640, 480, &out));
  EXPECT_FALSE(ScaleCropToFrame({1, 1, 2, 2}, {5, 5, 9, 5}, 640, 480, &out));
  EXPECT_FALSE(ScaleCropToFrame({1, 1, 2, 2}, RECT{}, 640, 480, &out));
}

// A dialog over the scripted build whose control 207 is 400 x 400 at
// (10, 20) of the dialog.
class PreviewDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before the dialog loads the library: the scripted build reads its environment
    // script once, at its first use.
    camera_test::ScriptNext("a;b");
    client.Place("", camera_test::ScriptedDir());
    theApp.bShowpicFlag = 1;
    // The chosen picture lives outside the dialog, so one left by an earlier test would be shown
    // here again.
    Clicks() = PictureClicks{};
    dialog = std::make_unique<CMyVideo>();
    ASSERT_TRUE(dialog->Create(nullptr));
    ::MoveWindow(dialog->m_hWnd, 0, 0, 800, 600, TRUE);
    preview = ::GetDlgItem(dialog->m_hWnd, 207);
    ASSERT_NE(preview, nullptr);
    ::MoveWindow(preview, 10, 20, 400, 400, TRUE);
    ASSERT_EQ(dialog->gpy.bLoadDllFlag, 1);
  }
  void TearDown() override {
    // The dialog goes first, while its client folder still exists; the variable goes so that a
    // later load does not pick up this script.
    dialog.reset();
    unsetenv("SCRIPTED_VISTREL");
  }
  GpyCamera& camera() { return dialog->gpy; }
  // Opens a w x h camera and waits for the timer's first painted frame.
  void OpenAndPaint(int w, int h) {
    // Scripting replaces the library's whole state, the open device included, so the camera has to
    // be opened after it.
    Script(camera(), "a;b", ~0u, w, h);
    camera().InitTPRFormats();
    ASSERT_EQ(camera().OpenTPRCamera(1, 0, 0), 1);
    // The rectangle stays empty until a frame is painted. The wait therefore means something only
    // for the first frame of a dialog.
    ASSERT_TRUE(w32::testing::PumpUntil([&] { return camera().imageRect.right != 0; }));
  }
  // The point is in control 207's own coordinates, as imageRect and cropRect are.
  COLORREF At(int x, int y) { return w32::testing::WindowPixel(preview, x, y); }

  ClientFolder client;
  std::unique_ptr<CMyVideo> dialog;
  HWND preview = nullptr;
};

// The bounds are loose because stretching may blend neighbouring pixels.
bool Reddish(COLORREF c) { return GetRValue(c) > 200 && GetBValue(c) < 60; }
bool Bluish(COLORREF c) { return GetBValue(c) > 200 && GetRValue(c) < 60; }

TEST_F(PreviewDialog, TheTimerPaintsTheFrameFittedIntoControl207) {
  // The frame fills y 50 to 350 and its colours meet at 200. The samples at 60 and 340 thus lie in
  // either half, and the one at 20 in the empty strip above.
  OpenAndPaint(640, 480);
  EXPECT_EQ(Text(camera().imageRect), "0,50,400,350");
  EXPECT_TRUE(Reddish(At(200, 60))) << std::hex << At(200, 60);   // the frame's top half
  EXPECT_TRUE(Bluish(At(200, 340))) << std::hex << At(200, 340);  // its bottom half
  EXPECT_FALSE(Reddish(At(200, 20)));  // above the frame
  EXPECT_EQ(camera().frame.size(), 640u * 480 * 3);
}

TEST_F(PreviewDialog, AFrameOfAnotherSizeResizesTheBufferAndRefits) {
  OpenAndPaint(640, 480);
  Script(camera(), "a;b", ~0u, 320, 240);
  camera().OpenTPRCamera(1, 0, 0);
  // Calling the handler directly paints one frame at once, with no wait for the timer.
  dialog->OnTimer(1);
  EXPECT_EQ(camera().frame.size(), 320u * 240 * 3);
  // The aspect ratio is the same as before, so the rectangle does not move; only the buffer size
  // shows the change.
  EXPECT_EQ(Text(camera().imageRect), "0,50,400,350");
  Script(camera(), "a;b", ~0u, 333, 111);  // rows padded for the bitmap
  camera().OpenTPRCamera(1, 0, 0);
  dialog->OnTimer(1);
  // At 3:1 the height is 400 * 111 / 333 = 133 and y is (400 - 133) / 2 = 133. A frame row has 333
  // * 3 = 999 bytes but a bitmap row needs a multiple of four, so copying the buffer in one piece
  // would shear the picture.
  EXPECT_EQ(Text(camera().imageRect), "0,133,400,266");
  EXPECT_TRUE(Reddish(At(200, 150)));
  EXPECT_TRUE(Bluish(At(200, 250)));
}

TEST_F(PreviewDialog, OtherTimersAndAnUnboundLibraryPaintNothing) {
  Script(camera(), "a;b");
  camera().InitTPRFormats();
  ASSERT_EQ(camera().OpenTPRCamera(1, 0, 0), 1);
  ::SendMessageW(dialog->m_hWnd, WM_TIMER, 2, 0);
  EXPECT_EQ(camera().imageRect.right, 0);
  // With the flag cleared even the right timer must not call into the library.
  camera().bLoadDllFlag = 0;
  ::SendMessageW(dialog->m_hWnd, WM_TIMER, 1, 0);
  EXPECT_EQ(camera().imageRect.right, 0);
  camera().bLoadDllFlag = 1;
  camera().CloseTPRCamera();  // GetPreviewImage answers 0: nothing changes
  dialog->OnTimer(1);
  EXPECT_EQ(camera().imageRect.right, 0);
}

TEST_F(PreviewDialog, AnEmptyFrameEmptiesTheImageRectangle) {
  OpenAndPaint(640, 480);
  // The device is open but has no pixels. The old rectangle must not survive, or a later crop
  // would be scaled against an image no longer there.
  Script(camera(), "a;b", ~0u, 0, 0);
  camera().OpenTPRCamera(1, 0, 0);
  dialog->OnTimer(1);
  EXPECT_TRUE(camera().frame.empty());
  EXPECT_EQ(Text(camera().imageRect), "0,0,0,0");
  // A crop released over no image applies nothing (no division by zero).
  camera().cropRect = RECT{1, 1, 5, 5};
  std::string before = Journal(camera());
  EXPECT_EQ(camera().SetTPRDeskew(2), 1);
  // The journal only grows between two scripts, so the text after the old length is what this call
  // added: no SetManualCropRect.
  EXPECT_EQ(Journal(camera()).substr(before.size()), "SetPicDeskew 0\n");
}

TEST_F(PreviewDialog, ModeTwoDrawsTheCropRectangleInRed) {
  OpenAndPaint(640, 480);
  camera().cropRect = RECT{100, 100, 300, 200};
  camera().SetTPRDeskew(2);
  dialog->OnTimer(1);
  // The red frame inverted over the red top half leaves it black; over
  // the blue half it is magenta.
  COLORREF onRed = At(200, 100);
  EXPECT_EQ(GetRValue(onRed), 0) << std::hex << onRed;
  // The border covers y 100 and 101, so 103 shows the frame's own red again.
  EXPECT_TRUE(Reddish(At(200, 103)));  // inside the 2-pixel border
  // The rectangle now starts at 250, below the colour change at 200, which puts its top edge over
  // blue.
  camera().cropRect = RECT{100, 250, 300, 300};
  dialog->OnTimer(1);
  COLORREF onBlue = At(150, 250);
  EXPECT_GT(GetRValue(onBlue), 200);
  EXPECT_GT(GetBValue(onBlue), 200);
}

TEST_F(PreviewDialog, ADragInsideTheImageAppliesTheScaledCrop) {
  OpenAndPaint(640, 480);
  camera().SetTPRDeskew(2);
  std::string before = Journal(camera());
  // The mouse points are in the dialog's coordinates: control 207 starts at (10, 20), so that
  // offset is added to each point of the control.
  ASSERT_TRUE(w32::testing::Drag(dialog->m_hWnd, {10 + 100, 20 + 100}, {10 + 300, 20 + 200}));
  w32::testing::PumpPending();
  EXPECT_EQ(Text(camera().cropRect), "100,100,300,200");
  EXPECT_EQ(Journal(camera()).substr(before.size()), "SetManualCropRect 160 80 320 160\n");
  EXPECT_EQ(::GetCapture(), nullptr);
  // Dragging up and left spans the same way.
  before = Journal(camera());
  w32::testing::Drag(dialog->m_hWnd, {10 + 300, 20 + 200}, {10 + 100, 20 + 100});
  w32::testing::PumpPending();
  EXPECT_EQ(Journal(camera()).substr(before.size()), "SetManualCropRect 160 80 320 160\n");
}

// The image ends at y 350 while the control goes on to 400, so y 380 is still over the control but
// off the image.
TEST_F(PreviewDialog, ADragLeavingTheImageKeepsTheLastRectangleAndAppliesNothing) {
  OpenAndPaint(640, 480);
  camera().SetTPRDeskew(2);
  HWND d = dialog->m_hWnd;
  std::string before = Journal(camera());
  w32::testing::InjectMouse(d, WM_LBUTTONDOWN, 10 + 100, 20 + 100);
  w32::testing::PumpPending();
  // The capture keeps the moves and the release coming to the dialog wherever the pointer goes; it
  // must be given back even when no crop is applied.
  EXPECT_EQ(::GetCapture(), d);
  w32::testing::InjectMouse(d, WM_MOUSEMOVE, 10 + 200, 20 + 150);
  w32::testing::PumpPending();
  w32::testing::InjectMouse(d, WM_MOUSEMOVE, 10 + 200, 20 + 380);  // below the image
  w32::testing::PumpPending();
  EXPECT_EQ(Text(camera().cropRect), "100,100,200,150");
  w32::testing::InjectMouse(d, WM_LBUTTONUP, 10 + 200, 20 + 380);
  w32::testing::PumpPending();
  EXPECT_EQ(::GetCapture(), nullptr);
  EXPECT_EQ(Text(camera().cropRect), "100,100,200,150");
  // A release off the image sends nothing to the camera, though a rectangle was drawn.
  EXPECT_EQ(Journal(camera()).substr(before.size()), "");
}

TEST_F(PreviewDialog, TheMouseDoesNothingOutsideModeTwoOrOutsideTheImage) {
  OpenAndPaint(640, 480);
  std::string before = Journal(camera());
  w32::testing::Drag(dialog->m_hWnd, {110, 120}, {310, 220});  // mode 0
  w32::testing::PumpPending();
  EXPECT_EQ(camera().cropRect.right, 0);
  camera().SetTPRDeskew(2);
  // Read again because switching to mode 2 writes its own journal line.
  before = Journal(camera());
  w32::testing::Drag(dialog->m_hWnd, {110, 20 + 10}, {310, 220});  // starts above the image
  w32::testing::PumpPending();
  // The drag ends inside the image, yet the press decides: it was at y 10 of the control, above
  // the image's top at 50. The origin is noted all the same.
  EXPECT_EQ(camera().cropRect.right, 0);
  EXPECT_EQ(camera().dragOrigin.y, 10);
  EXPECT_EQ(Journal(camera()).substr(before.size()), "");
}

TEST_F(PreviewDialog, WithoutACameraThePreviewShowsTheChosenPicture) {
  std::wstring path = w32::Utf8ToWide(ck_test::MakeTempDir("pic")) + L"/green.png";
  ASSERT_TRUE(SUCCEEDED(ck_test::SolidPicture(200, 200, RGB(0, 160, 0)).Save(path.c_str())));
  Clicks().m_loadPicName = path;
  ::InvalidateRect(dialog->m_hWnd, nullptr, TRUE);
  w32::testing::PumpPending();
  COLORREF c = At(100, 100);
  EXPECT_TRUE(GetGValue(c) > 120 && GetRValue(c) < 60) << std::hex << c;
  // The clear flag of a deletion paints no picture, once.
  dialog->clearPreview = true;
  ::InvalidateRect(dialog->m_hWnd, nullptr, TRUE);
  w32::testing::PumpPending();
  // Painting resets the flag itself, so the next paint is free to show a picture again.
  EXPECT_FALSE(dialog->clearPreview);
}

// The width is worked out while painting, so the list has to be painted after SetTypeList before
// its extent fits the 120-character item.
TEST_F(PreviewDialog, PaintingWidensTheTypeListsForLongItems) {
  dialog->SetTypeList({L"short", std::wstring(120, L'x')});
  ::InvalidateRect(dialog->m_hWnd, nullptr, TRUE);
  w32::testing::PumpPending();
  EXPECT_GT(dialog->list203.GetHorizontalExtent(), 200);
}

}  // namespace
}  // namespace velmora
