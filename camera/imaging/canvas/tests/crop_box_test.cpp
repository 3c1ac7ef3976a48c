// The crop box, drawn, moved and resized by injected mouse input: the
// minimum size, the clamping into the picture, the handle hit zones and the
// keep-aspect rule, with the worked examples as a table.
#include "canvas_fixture.h"

#include <w32/testing/ui.h>

namespace {

using canvastest::CanvasTest;
using canvastest::Pattern;
namespace wt = w32::testing;

std::string Str(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
         std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

class CropBoxTest : public CanvasTest {
 protected:
  // A 640 x 480 picture shown at zoom 1: window points are picture points.
  void SetUp() override {
    MakeCanvas(640, 480);
    canvas_->SetImage(Pattern(640, 480));
    ASSERT_FLOAT_EQ(canvas_->Zoom(), 1.0f);
  }
  RECT Box() {
    RECT r{};
    EXPECT_TRUE(canvas_->GetObjectInfo(0, &r));
    return r;
  }
  // A box set from outside, selected by a click inside it and painted, so
  // that its handles are known.
  void SelectedBox(RECT r, bool keepAspect = false) {
    canvas_->SetCropRectangle(mvcam::CropRectRecord{r.left, r.top, r.right, r.bottom,
                                                    static_cast<BYTE>(keepAspect)});
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    Click(cx, cy);
    ASSERT_TRUE(canvas_->CropBox()->IsSelected());
    InvalidateRect(hwnd_, nullptr, FALSE);
    Pump();
    ASSERT_EQ(canvas_->CropBox()->Handles().size(), 8u);
  }
};

TEST_F(CropBoxTest, DrawingABoxFollowsTheWorkedExamples) {
  struct Case {
    const char* what;
    POINT from, to;
    RECT expected;
  };
  const Case cases[] = {
      {"3 pixels down and right: 10 x 10 from the click", {100, 100}, {103, 103}, {100, 100, 110, 110}},
      {"3 pixels up and left: 10 x 10 up and left", {100, 100}, {97, 97}, {90, 90, 100, 100}},
      {"a click without a move: 10 x 10 up and left", {100, 100}, {100, 100}, {90, 90, 100, 100}},
      {"a drag out past the left edge is clamped", {50, 60}, {-30, 20}, {0, 20, 50, 60}},
      {"a drag past the right edge ends at the edge", {600, 100}, {700, 150}, {600, 100, 640, 150}},
      {"an ordinary drag", {20, 30}, {220, 130}, {20, 30, 220, 130}},
  };
  for (const Case& c : cases) {
    canvas_->NewCropRectangle();
    EXPECT_FALSE(canvas_->CropBox()->IsCreated());
    Drag(c.from, c.to);
    EXPECT_TRUE(canvas_->CropBox()->IsCreated()) << c.what;
    EXPECT_TRUE(canvas_->CropBox()->IsSelected()) << c.what;
    RECT got = Box();
    EXPECT_EQ(Str(got), Str(c.expected)) << c.what;
  }
}

TEST_F(CropBoxTest, ResizingAndMovingFollowTheWorkedExamples) {
  struct Case {
    const char* what;
    RECT box;
    bool keepAspect;
    POINT from, to;
    RECT expected;
  };
  const Case cases[] = {
      {"bottom-right handle of a 12 x 12 box by -5: refused", {100, 100, 112, 112}, false,
       {120, 120}, {115, 115}, {100, 100, 112, 112}},
      {"bottom-right handle of a 12 x 12 box by +5: applied", {100, 100, 112, 112}, false,
       {120, 120}, {125, 125}, {100, 100, 117, 117}},
      {"keep aspect: top-left of 200 x 100 by dx 20 moves top by 10", {100, 100, 300, 200}, true,
       {95, 95}, {115, 95}, {120, 110, 300, 200}},
      {"right handle widens only", {100, 100, 300, 200}, false, {299, 150}, {319, 170},
       {100, 100, 320, 200}},
      {"the inside moves the box", {100, 100, 300, 200}, false, {150, 150}, {160, 170},
       {110, 120, 310, 220}},
  };
  for (const Case& c : cases) {
    SelectedBox(c.box, c.keepAspect);
    Drag(c.from, c.to);
    EXPECT_EQ(Str(Box()), Str(c.expected)) << c.what;
  }
}

TEST_F(CropBoxTest, TheHitSquareReachesTenPixelsFromAHandle) {
  SelectedBox(RECT{100, 100, 200, 200});
  Mouse(WM_LBUTTONDOWN, 90, 100);  // 10 to the left of the top-left handle
  Mouse(WM_LBUTTONUP, 90, 100);
  EXPECT_TRUE(canvas_->CropBox()->IsSelected());
  Mouse(WM_LBUTTONDOWN, 89, 100);  // 11 to the left
  Mouse(WM_LBUTTONUP, 89, 100);
  EXPECT_FALSE(canvas_->CropBox()->IsSelected());
  // A click that hits nothing leaves the box the object that gets moves.
  EXPECT_EQ(canvas_->SelectedObject(), canvas_->CropBox());
}

TEST_F(CropBoxTest, CursorsFollowWhatIsUnderTheMouse) {
  canvas_->NewCropRectangle();
  Mouse(WM_MOUSEMOVE, 300, 300);
  EXPECT_EQ(wt::CurrentCursorId(), 32515u);  // cross: a box to draw
  Drag(POINT{100, 100}, POINT{300, 200});
  InvalidateRect(hwnd_, nullptr, FALSE);
  Pump();
  Mouse(WM_MOUSEMOVE, 200, 150);
  EXPECT_EQ(wt::CurrentCursorId(), 32646u);  // size-all inside
  Mouse(WM_MOUSEMOVE, 100, 100);
  EXPECT_EQ(wt::CurrentCursorId(), 32642u);  // north-west/south-east on the corner
  Mouse(WM_MOUSEMOVE, 200, 98);
  EXPECT_EQ(wt::CurrentCursorId(), 32645u);  // north/south on the top middle
  Mouse(WM_MOUSEMOVE, 500, 400);
  EXPECT_EQ(wt::CurrentCursorId(), 32512u);  // the arrow elsewhere
}

TEST_F(CropBoxTest, BelowZoomOneTheFirstPointGainsWholePixels) {
  canvas_->SetImage(Pattern(2560, 1920));
  ASSERT_FLOAT_EQ(canvas_->Zoom(), 0.25f);
  canvas_->NewCropRectangle();
  wt::ForgetLastClick();
  Mouse(WM_LBUTTONDOWN, 100, 100);
  ASSERT_EQ(canvas_->CropBox()->Points().size(), 1u);
  EXPECT_FLOAT_EQ(canvas_->CropBox()->Points()[0].x, 402.0f);  // 100 / 0.25 + 2
  EXPECT_FLOAT_EQ(canvas_->CropBox()->Points()[0].y, 402.0f);
  Mouse(WM_LBUTTONUP, 100, 100);
}

TEST_F(CropBoxTest, AQuarterTurnTurnsTheBoxWithThePicture) {
  canvas_->SetCropRectangle(mvcam::CropRectRecord{10, 20, 110, 70, 0});
  canvas_->Rotate90();
  EXPECT_EQ(Str(Box()), Str(RECT{409, 10, 459, 110}));
  const auto& pts = canvas_->CropBox()->Points();
  ASSERT_EQ(pts.size(), 2u);
  EXPECT_FLOAT_EQ(pts[0].x, 459);
  EXPECT_FLOAT_EQ(pts[0].y, 10);
  EXPECT_FLOAT_EQ(pts[1].x, 409);
  EXPECT_FLOAT_EQ(pts[1].y, 110);
}

TEST_F(CropBoxTest, RightButtonDrawsANewBoxOnlyWhenThereIsOne) {
  Mouse(WM_RBUTTONDOWN, 50, 50);
  Mouse(WM_RBUTTONUP, 60, 60);
  EXPECT_EQ(canvas_->CropBox(), nullptr);
  canvas_->SetCropRectangle(mvcam::CropRectRecord{300, 300, 400, 400, 0});
  wt::ForgetLastClick();
  Mouse(WM_RBUTTONDOWN, 50, 50);
  Mouse(WM_MOUSEMOVE, 150, 120);
  Mouse(WM_RBUTTONUP, 150, 120);
  EXPECT_EQ(Str(Box()), Str(RECT{50, 50, 150, 120}));
}

TEST_F(CropBoxTest, TheBoxIsDrawnOverThePictureAndItsHandlesWhenSelected) {
  cv::Mat grey(480, 640, CV_8UC3, cv::Scalar(200, 200, 200));
  canvas_->SetImage(grey);
  canvas_->SetCropRectangle(mvcam::CropRectRecord{100, 100, 300, 200, 0});
  InvalidateRect(hwnd_, nullptr, FALSE);
  Pump();
  // The 3-pixel outline in the box's colour (0xFF0000, blue) on the grown
  // rectangle, nothing inside.
  EXPECT_EQ(Shown(99, 150), 0xFF0000u);
  EXPECT_EQ(Shown(200, 150), RGB(200, 200, 200));
  EXPECT_EQ(Shown(50, 50), RGB(200, 200, 200));
  // Selected: white handle squares with a blue edge.
  Click(200, 150);
  Pump();
  EXPECT_EQ(Shown(200 + 1, 100 + 1), 0xFFFFFFu);  // inside the top-middle handle
  EXPECT_EQ(Shown(200 + 5, 100 + 1), 0xFF0000u);  // its edge
}

// The handle table of DragHandle, step by step.
class ExposedTrack : public mvcam::CTrackRectangle {
 public:
  using CTrackRectangle::DragHandle;
  using CTrackRectangle::DragHandleKeepAspect;
};

TEST(CropBoxDrag, EachHandleMovesItsSides) {
  struct Case {
    int hit;
    RECT expected;  // from (100, 100)-(200, 150) dragged by (+10, +20) at zoom 1
  };
  const Case cases[] = {{0, {110, 120, 200, 150}}, {1, {100, 120, 200, 150}},
                        {2, {100, 120, 210, 150}}, {3, {100, 100, 210, 150}},
                        {4, {100, 100, 210, 170}}, {5, {100, 100, 200, 170}},
                        {6, {110, 100, 200, 170}}, {7, {110, 100, 200, 150}},
                        {-1, {110, 120, 210, 170}}, {-2, {100, 100, 200, 150}}};
  for (const Case& c : cases) {
    ExposedTrack t;
    t.SetRect(200, 150, 100, 100, false);  // corners in any order
    auto pts = t.Points();
    t.DragHandle(&pts, 1.0f, 0, 0, 10, 20, c.hit);
    t.SetRect(static_cast<int>(pts[0].x), static_cast<int>(pts[0].y), static_cast<int>(pts[1].x),
              static_cast<int>(pts[1].y), false);
    EXPECT_EQ(Str(t.GetBoundingRect()), Str(c.expected)) << "hit " << c.hit;
  }
  // At zoom 2 a step of 10 view pixels is 5 picture pixels.
  ExposedTrack z2;
  z2.SetRect(100, 100, 200, 150, false);
  auto pts = z2.Points();
  z2.DragHandle(&pts, 2.0f, 0, 0, 10, 0, -1);
  EXPECT_FLOAT_EQ(pts[0].x, 105);
}

}  // namespace
