// The sub-image box: placing, moving, showing and burning its picture into
// frames, stretched or straightened.
#include "canvas_fixture.h"

#include "imaging/canvas/sub_image_box.h"

#include <cmath>
#include <vector>

namespace {

using canvastest::CanvasTest;
using canvastest::Pattern;

// Makes one flat colour as tightly packed rows of blue, green, red bytes with no padding at the
// row ends. The tests keep the vector in a local variable while the box is drawn, so they don't
// depend on whether SetImage copies the bytes.
std::vector<uint8_t> Solid(int w, int h, uint8_t b, uint8_t g, uint8_t r) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
  for (size_t i = 0; i < px.size(); i += 3) {
    px[i] = b;
    px[i + 1] = g;
    px[i + 2] = r;
  }
  return px;
}

w32::Image BlackFrame(int w, int h) {
  w32::Image f;
  f.Create(w, h, 24);  // zero-filled: black
  return f;
}

// Counts exact matches only, so a pixel blended at a soft edge is left out. RGB() takes red first
// while Solid takes blue first: Solid(.., 0, 0, 255) is counted as RGB(255, 0, 0).
int CountColour(const w32::Image& img, COLORREF c) {
  int n = 0;
  for (int y = 0; y < img.GetHeight(); ++y)
    for (int x = 0; x < img.GetWidth(); ++x) n += img.GetPixel(x, y) == c;
  return n;
}

TEST(SubImageBox, ABoxNeverPlacedTakesItsFirstPicturesSize) {
  mvcam::CSubImageBox box;
  auto px = Solid(320, 240, 1, 2, 3);
  box.SetImage(px.data(), 320, 240);
  RECT r = box.GetBoundingRect();
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 320);
  EXPECT_EQ(r.bottom, 240);
  EXPECT_TRUE(box.IsCreated());
  EXPECT_EQ(box.LineWidth(), 5);
  // A later picture of another size keeps the box.
  auto small = Solid(10, 10, 0, 0, 0);
  // Only the picture changes: the box still ends at 320 although the picture is now 10 pixels
  // wide.
  box.SetImage(small.data(), 10, 10);
  EXPECT_EQ(box.GetBoundingRect().right, 320);
  EXPECT_EQ(box.Picture().GetWidth(), 10);
}

TEST(SubImageBox, TheOutlineAngleIsReducedOnce) {
  struct Case {
    double degrees, reduced;
  };
  // At most one quarter turn is added or taken off: 100 - 90 = 10 and -100 + 90 = -10, but 170 -
  // 90 stays at 80. The limit itself already counts as too far, so 45 becomes -45 and -45 becomes
  // 45.
  const Case cases[] = {{100, 10}, {-100, -10}, {30, 30}, {45, -45}, {-45, 45}, {0, 0}, {170, 80}};
  for (const Case& c : cases)
    EXPECT_NEAR(mvcam::CSubImageBox::ReducedAngle(c.degrees * CV_PI / 180) * 180 / CV_PI, c.reduced,
                1e-9)
        << c.degrees;
}

TEST(SubImageBox, WithoutStraighteningThePictureIsStretchedIntoTheBox) {
  mvcam::CSubImageBox box;
  box.SetRect(100, 50, 200, 150, false);
  auto px = Solid(50, 25, 0, 0, 255);
  box.SetImage(px.data(), 50, 25);
  w32::Image frame = BlackFrame(400, 300);
  box.DrawToFrame(frame);
  // The right and bottom sides are exclusive: (199, 149) is the last pixel painted and (200, 150)
  // is already outside.
  EXPECT_EQ(frame.GetPixel(100, 50), RGB(255, 0, 0));
  EXPECT_EQ(frame.GetPixel(199, 149), RGB(255, 0, 0));
  EXPECT_EQ(frame.GetPixel(99, 50), 0u);
  EXPECT_EQ(frame.GetPixel(200, 150), 0u);
  // The 50 x 25 picture fills all of 100 x 100, so its proportions are not kept. Being one flat
  // colour, it stretches without mixed pixels and the count can be exact.
  EXPECT_EQ(CountColour(frame, RGB(255, 0, 0)), 100 * 100);
}

TEST(SubImageBox, StraighteningKeepsThePicturesSizeCentredOnTheBox) {
  mvcam::CSubImageBox box;
  box.SetRect(100, 100, 200, 200, false);
  auto px = Solid(60, 40, 255, 0, 0);
  // Centred on (150, 150), a 60 x 40 picture covers about (120, 130)-(180, 170), which is where
  // the probe points below come from.
  box.SetImage(px.data(), 60, 40);
  box.SetStraighten(true, CV_PI / 2);  // a quarter turn reduces to none
  w32::Image frame = BlackFrame(300, 300);
  box.DrawToFrame(frame);
  EXPECT_EQ(frame.GetPixel(150, 150), RGB(0, 0, 255));
  // The slack of 60 + 40 pixels allows for one row and one column of edge pixels that come out
  // blended and so are not counted.
  EXPECT_NEAR(CountColour(frame, RGB(0, 0, 255)), 60 * 40, 60 + 40);
  EXPECT_EQ(frame.GetPixel(150, 125), 0u);  // above the 40-row picture
  EXPECT_EQ(frame.GetPixel(115, 150), 0u);  // left of the 60-column picture

  // Ten degrees is under the 45 degree limit and is used as it is. It swings the corner at (120,
  // 130) away far enough to uncover (121, 131), whichever way the picture turns.
  box.SetStraighten(true, 10 * CV_PI / 180);
  w32::Image turned = BlackFrame(300, 300);
  box.DrawToFrame(turned);
  EXPECT_EQ(turned.GetPixel(150, 150), RGB(0, 0, 255));
  // Turned, the picture keeps about its area (its soft edge left out).
  int area = CountColour(turned, RGB(0, 0, 255));
  EXPECT_GT(area, 60 * 40 * 85 / 100);
  EXPECT_LT(area, 60 * 40 * 105 / 100);
  // A corner of the upright picture's place is no longer covered.
  EXPECT_EQ(turned.GetPixel(121, 131), 0u);
}

class SubImageOnCanvas : public CanvasTest {};

TEST_F(SubImageOnCanvas, TheBoxShowsItsPictureAndMovesWithTheMouse) {
  MakeCanvas(400, 300);
  cv::Mat grey(300, 400, CV_8UC3, cv::Scalar(90, 90, 90));
  canvas_->SetImage(grey);
  ASSERT_TRUE(canvas_->AddSubImageBox(10, 10, 110, 110));
  auto px = Solid(20, 20, 0, 255, 0);
  canvas_->SetSubImage(px.data(), 20, 20);
  Pump();
  EXPECT_EQ(Shown(50, 50), RGB(0, 255, 0));
  EXPECT_EQ(Shown(150, 150), RGB(90, 90, 90));
  // A click selects the box; a drag then moves it.
  Click(50, 50);
  // The drag is (+20, +30), which takes (10, 10)-(110, 110) to (30, 40)-(130, 140).
  Drag(POINT{50, 50}, POINT{70, 80});
  RECT r;
  ASSERT_TRUE(canvas_->GetObjectInfo(1, &r));
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(r.top, 40);
  EXPECT_EQ(r.right, 130);
  EXPECT_EQ(r.bottom, 140);
  Pump();
  // This point lies only in the new place and (20, 20) only in the old one, so the pair shows that
  // the move also restored the picture behind the box.
  EXPECT_EQ(Shown(120, 130), RGB(0, 255, 0));
  EXPECT_EQ(Shown(20, 20), RGB(90, 90, 90));
  // The frame for capture gets the picture burnt in.
  w32::Image frame = BlackFrame(400, 300);
  // The frame travels as a pointer in the LPARAM. A local variable will do because SendMessageW
  // returns only after the message has been handled.
  EXPECT_EQ(SendMessageW(hwnd_, mvcam::kCanvasDrawObjects, 0, reinterpret_cast<LPARAM>(&frame)), 0);
  EXPECT_EQ(frame.GetPixel(31, 41), RGB(0, 255, 0));
  EXPECT_EQ(frame.GetPixel(29, 41), 0u);
}

TEST_F(SubImageOnCanvas, StraighteningShowsAGreenOutline) {
  MakeCanvas(400, 300);
  canvas_->SetImage(cv::Mat(300, 400, CV_8UC3, cv::Scalar(0, 0, 0)));
  canvas_->AddSubImageBox(100, 100, 200, 200);
  auto px = Solid(20, 20, 255, 255, 255);
  canvas_->SetSubImage(px.data(), 20, 20);
  // The setting is made on the box itself and not through the canvas, so the test asks for the
  // repaint.
  canvas_->SubImageBox()->SetStraighten(true, 0);
  InvalidateRect(hwnd_, nullptr, FALSE);
  Pump();
  // The white picture keeps its 20 x 20 size around (150, 150), far from these two points, so
  // green here can only be the outline.
  EXPECT_EQ(Shown(100, 150), RGB(0, 255, 0));  // the left edge of the outline
  EXPECT_EQ(Shown(150, 99), RGB(0, 255, 0));
}

}  // namespace
