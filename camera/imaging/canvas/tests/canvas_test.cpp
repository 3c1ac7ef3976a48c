// The preview canvas: fitting, zoom steps about the mouse, panning,
// quarter turns, overlays and painting, read back from its surface.
#include "canvas_fixture.h"

#include "imaging/canvas/canvas_geometry.h"
#include "imaging/canvas/view_shrink.h"

#include <opencv2/imgproc.hpp>

#include <cstring>

namespace {

using canvastest::CanvasTest;
using canvastest::Pattern;
using canvastest::PatternColour;

bool SameRect(const RECT& r, LONG l, LONG t, LONG rr, LONG b) {
  return r.left == l && r.top == t && r.right == rr && r.bottom == b;
}

TEST_F(CanvasTest, AFirstFrameFitsAndTheWheelZoomsAboutTheMouse) {
  MakeCanvas(800, 600);
  canvas_->SetImage(Pattern(1600, 1200));
  EXPECT_FLOAT_EQ(canvas_->FitScaleValue(), 0.5f);
  EXPECT_FLOAT_EQ(canvas_->Zoom(), 0.5f);
  EXPECT_TRUE(canvas_->FitMode());
  EXPECT_TRUE(SameRect(canvas_->Destination(), 0, 0, 800, 600));

  Mouse(WM_MOUSEMOVE, 200, 150);
  Mouse(WM_MOUSEWHEEL, 200, 150, WHEEL_DELTA);
  EXPECT_FLOAT_EQ(canvas_->Zoom(), 1.0f);
  EXPECT_FALSE(canvas_->FitMode());
  // Picture point (400, 300) stays under the mouse.
  EXPECT_TRUE(SameRect(canvas_->ViewWindow(), 200, 150, 1000, 750));
  EXPECT_EQ(Shown(200, 150), PatternColour(400, 300));
  EXPECT_EQ(Shown(201, 150), PatternColour(401, 300));

  Mouse(WM_MOUSEWHEEL, 200, 150, WHEEL_DELTA);
  EXPECT_FLOAT_EQ(canvas_->Zoom(), 2.0f);
  EXPECT_TRUE(SameRect(canvas_->ViewWindow(), 600, 450, 1400, 1050));
  // Each picture pixel is a 2 x 2 block aligned to the view.
  EXPECT_EQ(Shown(200, 150), PatternColour(400, 300));
  EXPECT_EQ(Shown(201, 151), PatternColour(400, 300));
  EXPECT_EQ(Shown(202, 150), PatternColour(401, 300));

  Mouse(WM_MOUSEWHEEL, 200, 150, WHEEL_DELTA);
  EXPECT_FLOAT_EQ(canvas_->Zoom(), 3.0f);
  EXPECT_EQ(Shown(200, 150), PatternColour(400, 300));

  // Back down the wheel to the fit.
  for (int i = 0; i < 4; ++i) Mouse(WM_MOUSEWHEEL, 200, 150, -WHEEL_DELTA);
  EXPECT_FLOAT_EQ(canvas_->Zoom(), 0.5f);
  EXPECT_TRUE(canvas_->FitMode());
}

// A camera frame more than twice the view: what the window shows is the
// frame halved by 2 x 2 averages and stretched bilinearly to the fit.
TEST_F(CanvasTest, AFrameAtTheFitShowsItsAreaAverages) {
  MakeCanvas(400, 300);
  cv::Mat frame(972, 1296, CV_8UC3);
  cv::RNG(5).fill(frame, cv::RNG::UNIFORM, 0, 256);
  canvas_->SetImage(frame);
  Pump();
  ASSERT_TRUE(canvas_->FitMode());
  const RECT d = canvas_->Destination();
  ASSERT_TRUE(SameRect(d, 0, 0, 400, 300));
  cv::Mat expected(300, 400, CV_8UC3);
  ASSERT_TRUE(mvcam::ShrinkByArea(frame, expected));
  for (const cv::Point p : {cv::Point(0, 0), cv::Point(123, 45), cv::Point(399, 299), cv::Point(200, 150)}) {
    const cv::Vec3b bgr = expected.at<cv::Vec3b>(p);
    EXPECT_EQ(Shown(p.x, p.y), RGB(bgr[2], bgr[1], bgr[0])) << p;
  }
}

// A hidden preview of no size keeps its frames and draws the newest once
// it gets a client area.
TEST_F(CanvasTest, ACanvasWithoutAClientAreaShowsItsPictureOnceSized) {
  MakeCanvas(-2, -2);
  canvas_->SetImage(Pattern(64, 48));
  ASSERT_TRUE(MoveWindow(hwnd_, 0, 0, 66, 50, TRUE));
  Pump();
  EXPECT_TRUE(canvas_->FitMode());
  EXPECT_FLOAT_EQ(canvas_->Zoom(), 1.0f);
  EXPECT_EQ(Shown(10, 20), PatternColour(10, 20));
  EXPECT_EQ(Shown(63, 47), PatternColour(63, 47));
}

TEST_F(CanvasTest, ZoomStepsBetweenTheFitAndTheLevels) {
  MakeCanvas(370, 370);
  canvas_->SetImage(Pattern(1000, 1000));
  EXPECT_FLOAT_EQ(canvas_->FitScaleValue(), 0.37f);
  canvas_->ZoomIn();
  EXPECT_FLOAT_EQ(canvas_->Zoom(), 0.5f);
  EXPECT_FALSE(canvas_->FitMode());
  canvas_->ZoomOut();  // 0.25 lies below the fit
  EXPECT_FLOAT_EQ(canvas_->Zoom(), 0.37f);
  EXPECT_TRUE(canvas_->FitMode());
  canvas_->ZoomOut();  // nothing in fit mode
  EXPECT_FLOAT_EQ(canvas_->Zoom(), 0.37f);
  for (int i = 0; i < 20; ++i) canvas_->ZoomIn();
  EXPECT_FLOAT_EQ(canvas_->Zoom(), 8.0f);
  const RECT before = canvas_->ViewWindow();
  canvas_->ZoomIn();  // nothing at 8
  EXPECT_FLOAT_EQ(canvas_->Zoom(), 8.0f);
  EXPECT_EQ(memcmp(&before, &canvas_->ViewWindow(), sizeof(RECT)), 0);
  // The wheel at 8 only re-anchors: the point under the mouse goes to the
  // mouse.
  Mouse(WM_MOUSEMOVE, 10, 10);
  Mouse(WM_MOUSEWHEEL, 10, 10, WHEEL_DELTA);
  EXPECT_FLOAT_EQ(canvas_->Zoom(), 8.0f);
  canvas_->ZoomToFit();
  EXPECT_TRUE(canvas_->FitMode());
  EXPECT_FLOAT_EQ(canvas_->Zoom(), 0.37f);
}

TEST_F(CanvasTest, ZoomLevelArithmetic) {
  struct Case {
    float from, in, out;
  };
  const Case cases[] = {{0.125f, 0.25f, 0.125f}, {0.25f, 0.5f, 0.125f}, {0.5f, 1, 0.25f},
                        {1, 2, 0.5f},           {2, 3, 1},             {7, 8, 6},
                        {0.37f, 0.5f, 0.25f},   {2.5f, 3, 2},          {9, 0.125f, 0.125f}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(mvcam::ZoomInStep(c.from), c.in) << c.from;
    EXPECT_FLOAT_EQ(mvcam::ZoomOutStep(c.from), c.out) << c.from;
  }
  EXPECT_FLOAT_EQ(mvcam::FitScale(100, 100, RECT{0, 0, 0, 50}), 1.0f);
  EXPECT_EQ(mvcam::RoundHalfAway(2.5), 3);
  EXPECT_EQ(mvcam::RoundHalfAway(-2.5), -3);
  EXPECT_EQ(mvcam::RoundHalfAway(0), 0);
}

TEST_F(CanvasTest, ASmallPictureIsCentredAndCannotBePanned) {
  MakeCanvas(400, 300);
  canvas_->SetImage(Pattern(100, 60));
  EXPECT_FLOAT_EQ(canvas_->FitScaleValue(), 1.0f);  // never enlarges
  EXPECT_TRUE(SameRect(canvas_->Destination(), 150, 120, 250, 180));
  Drag(POINT{200, 150}, POINT{100, 100});
  EXPECT_TRUE(SameRect(canvas_->ViewWindow(), 0, 0, 100, 60));
  EXPECT_EQ(Shown(150, 120), PatternColour(0, 0));
  EXPECT_EQ(Shown(249, 179), PatternColour(99, 59));
}

TEST_F(CanvasTest, PanningRendersOnlyTheNewStripAndMatchesAFreshRender) {
  MakeCanvas(400, 300);
  const cv::Mat frame = Pattern(1000, 800);
  canvas_->SetImage(frame);
  Mouse(WM_MOUSEMOVE, 200, 150);
  Mouse(WM_MOUSEWHEEL, 200, 150, WHEEL_DELTA);  // 0.375 fit to 0.5
  Mouse(WM_MOUSEWHEEL, 200, 150, WHEEL_DELTA);  // 1
  Mouse(WM_MOUSEWHEEL, 200, 150, WHEEL_DELTA);  // 2
  ASSERT_FLOAT_EQ(canvas_->Zoom(), 2.0f);
  const RECT before = canvas_->ViewWindow();
  Drag(POINT{200, 150}, POINT{210, 150});  // 10 window pixels to the right
  const RECT& after = canvas_->ViewWindow();
  EXPECT_EQ(after.left, before.left - 10);
  EXPECT_EQ(after.top, before.top);
  cv::Mat panned(canvas_->ViewCache().GetHeight(), canvas_->ViewCache().GetWidth(), CV_8UC3,
                 const_cast<void*>(canvas_->ViewCache().GetBits()),
                 static_cast<size_t>(canvas_->ViewCache().GetPitch()));
  cv::Mat shifted = panned.clone();
  // The same frame again renders the whole view window afresh.
  canvas_->SetImage(frame);
  cv::Mat fresh(canvas_->ViewCache().GetHeight(), canvas_->ViewCache().GetWidth(), CV_8UC3,
                const_cast<void*>(canvas_->ViewCache().GetBits()),
                static_cast<size_t>(canvas_->ViewCache().GetPitch()));
  EXPECT_EQ(cv::norm(shifted, fresh, cv::NORM_INF), 0.0);
  // A vertical pan too, and one past the edge stops there.
  Drag(POINT{200, 150}, POINT{200, 120});
  EXPECT_EQ(canvas_->ViewWindow().top, before.top + 30);
  for (int i = 0; i < 8; ++i) Drag(POINT{200, 150}, POINT{399, 299});
  EXPECT_EQ(canvas_->ViewWindow().left, 0);
  EXPECT_EQ(canvas_->ViewWindow().top, 0);
  EXPECT_EQ(Shown(0, 0), PatternColour(0, 0));
}

TEST_F(CanvasTest, PaintingShowsTheFrameOnTheInvertedBackground) {
  MakeCanvas(300, 200);
  canvas_->SetImage(Pattern(100, 100));
  Pump();
  EXPECT_EQ(Shown(0, 0), 0xFFFFFFu);     // the white border line
  EXPECT_EQ(Shown(10, 10), 0x0C0C0Cu);   // the background, 0xF3F3F3 inverted
  EXPECT_EQ(Shown(100, 50), PatternColour(0, 0));
  EXPECT_EQ(Shown(199, 149), PatternColour(99, 99));
}

TEST_F(CanvasTest, QuarterTurnsTurnThePictureAndKeepTheZoomForTheTurnedSize) {
  MakeCanvas(400, 400);
  const cv::Mat frame = Pattern(200, 100);
  canvas_->SetImage(frame);
  EXPECT_TRUE(canvas_->Rotate90());
  EXPECT_EQ(canvas_->Rotation(), 90);
  const w32::Image& p = canvas_->Picture();
  ASSERT_EQ(p.GetWidth(), 100);
  ASSERT_EQ(p.GetHeight(), 200);
  // (x, y) of the W x H picture goes to (H - 1 - y, x).
  EXPECT_EQ(p.GetPixel(100 - 1 - 7, 3), PatternColour(3, 7));
  EXPECT_TRUE(canvas_->Rotate270());
  EXPECT_EQ(canvas_->Rotation(), 0);
  EXPECT_EQ(canvas_->Picture().GetPixel(3, 7), PatternColour(3, 7));
  EXPECT_TRUE(canvas_->Rotate180());
  EXPECT_EQ(canvas_->Picture().GetPixel(200 - 1 - 3, 100 - 1 - 7), PatternColour(3, 7));

  // After a quarter turn a frame of the turned size keeps zoom and view; one
  // of the unturned shape brings a new fit.
  canvas_->Rotate90();  // 270 in all: the picture is 100 x 200
  canvas_->ZoomIn();
  canvas_->ZoomIn();
  const float zoom = canvas_->Zoom();
  const RECT view = canvas_->ViewWindow();
  canvas_->SetImage(Pattern(100, 200));
  EXPECT_FLOAT_EQ(canvas_->Zoom(), zoom);
  EXPECT_EQ(memcmp(&view, &canvas_->ViewWindow(), sizeof(RECT)), 0);
  canvas_->SetImage(frame);
  EXPECT_TRUE(canvas_->FitMode());
}

TEST_F(CanvasTest, AnOverlayIsLaidOverTheViewWithItsRasterOperation) {
  MakeCanvas(100, 100);
  cv::Mat frame(100, 100, CV_8UC3, cv::Scalar(0x0F, 0xF0, 0x33));
  canvas_->SetImage(frame);
  Pump();
  cv::Mat overlay(10, 10, CV_8UC1, cv::Scalar(0xFF));  // one channel: grey, here white
  EXPECT_TRUE(canvas_->SetOverlayImage(SRCINVERT, overlay));
  Pump();
  EXPECT_EQ(Shown(50, 50), RGB(0x33, 0xF0, 0x0F));  // nothing until the next paint
  InvalidateRect(hwnd_, nullptr, FALSE);
  Pump();
  EXPECT_EQ(Shown(50, 50), RGB(0xCC, 0x0F, 0xF0));
  EXPECT_TRUE(canvas_->SetOverlayImage(SRCCOPY, cv::Mat()));  // an empty one removes it
  InvalidateRect(hwnd_, nullptr, FALSE);
  Pump();
  EXPECT_EQ(Shown(50, 50), RGB(0x33, 0xF0, 0x0F));
}

TEST_F(CanvasTest, OneChannelFramesShowAsGrey) {
  MakeCanvas(50, 50);
  cv::Mat grey(20, 20, CV_8UC1, cv::Scalar(77));
  canvas_->SetImage(grey);
  EXPECT_EQ(canvas_->Picture().GetPixel(5, 5), RGB(77, 77, 77));
}

TEST_F(CanvasTest, MessagesCarryFramesAndSubImages) {
  MakeCanvas(200, 200);
  EXPECT_EQ(SendMessageW(hwnd_, mvcam::kCanvasFrameOrSubImage, 0, 0), 1);
  cv::Mat frame = Pattern(64, 48);
  EXPECT_EQ(SendMessageW(hwnd_, mvcam::kCanvasFrameOrSubImage, reinterpret_cast<WPARAM>(&frame), 0), 0);
  EXPECT_EQ(canvas_->Picture().GetWidth(), 64);
  canvas_->AddSubImageBox(10, 10, 50, 50);
  std::vector<uint8_t> sub(640 * 480 * 3, 9);
  EXPECT_EQ(SendMessageW(hwnd_, mvcam::kCanvasFrameOrSubImage, reinterpret_cast<WPARAM>(sub.data()),
                         MAKELPARAM(640, 480)),
            0);
  EXPECT_EQ(canvas_->SubImageBox()->Picture().GetWidth(), 640);
  EXPECT_EQ(canvas_->SubImageBox()->Picture().GetHeight(), 480);
  EXPECT_EQ(SendMessageW(hwnd_, mvcam::kCanvasPullFrame, 0, 0), 1);  // no frame provider
  EXPECT_EQ(SendMessageW(hwnd_, mvcam::kCanvasDrawObjects, 0, 0), 1);
  w32::Image empty;
  EXPECT_EQ(SendMessageW(hwnd_, mvcam::kCanvasDrawObjects, 0, reinterpret_cast<LPARAM>(&empty)), 1);
}

TEST_F(CanvasTest, ADoubleClickDeselectsTheCropBoxAndTellsTheParent) {
  MakeCanvas(200, 200);
  canvas_->SetImage(Pattern(200, 200));
  canvas_->SetCropRectangle(mvcam::CropRectRecord{10, 10, 100, 100, 0});
  Click(50, 50);
  EXPECT_TRUE(canvas_->CropBox()->IsSelected());
  const int before = canvastest::ParentDoubleClicks();
  Mouse(WM_LBUTTONDOWN, 50, 50);  // the second click of a double click
  Mouse(WM_LBUTTONUP, 50, 50);
  EXPECT_EQ(canvastest::ParentDoubleClicks(), before + 1);
  EXPECT_FALSE(canvas_->CropBox()->IsSelected());
}

TEST_F(CanvasTest, ObjectInfoAndRemoval) {
  MakeCanvas(200, 200);
  RECT r;
  EXPECT_FALSE(canvas_->GetObjectInfo(0, &r));
  EXPECT_FALSE(canvas_->GetObjectInfo(3, &r));
  canvas_->SetCropRectangle(mvcam::CropRectRecord{1, 2, 30, 40, 1});
  ASSERT_TRUE(canvas_->GetObjectInfo(0, &r));
  EXPECT_TRUE(SameRect(r, 1, 2, 30, 40));
  EXPECT_TRUE(canvas_->CropBox()->KeepsAspect());
  EXPECT_EQ(canvas_->SelectedObject(), canvas_->CropBox());
  canvas_->RemoveCropRectangle();
  EXPECT_EQ(canvas_->SelectedObject(), nullptr);
  EXPECT_FALSE(canvas_->GetObjectInfo(0, &r));
  canvas_->AddSubImageBox(5, 6, 7, 8);
  ASSERT_TRUE(canvas_->GetObjectInfo(1, &r));
  EXPECT_TRUE(SameRect(r, 5, 6, 7, 8));
  canvas_->RemoveSubImageBox();
  EXPECT_FALSE(canvas_->GetObjectInfo(1, &r));
  canvas_->EnableZoom(false);
  EXPECT_FALSE(canvas_->ZoomEnabled());
}

}  // namespace
