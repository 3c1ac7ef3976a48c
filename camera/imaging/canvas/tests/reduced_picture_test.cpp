// Frames shown from a reduced copy: the canvas keeps the frame's own
// coordinates for zoom, layout and objects and draws the copy's pixels.
#include "canvas_fixture.h"

#include "imaging/canvas/view_shrink.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace {

using canvastest::CanvasTest;
using canvastest::Pattern;

bool SameRect(const RECT& r, LONG l, LONG t, LONG rr, LONG b) {
  return r.left == l && r.top == t && r.right == rr && r.bottom == b;
}

cv::Mat Halved(const cv::Mat& m) {
  cv::Mat half;
  cv::resize(m, half, cv::Size(m.cols / 2, m.rows / 2), 0, 0, cv::INTER_AREA);
  return half;
}

TEST_F(CanvasTest, AReducedCopyIsLaidOutAsTheFrameItStandsFor) {
  MakeCanvas(800, 600);
  const cv::Mat frame = Pattern(2400, 1800);
  canvas_->SetImage(Halved(frame), 2400, 1800);
  EXPECT_EQ(canvas_->PictureReduction(), 2);
  EXPECT_EQ(canvas_->Picture().GetWidth(), 1200);
  int w = 0, h = 0;
  ASSERT_TRUE(canvas_->PictureSize(&w, &h));
  EXPECT_EQ(w, 2400);
  EXPECT_EQ(h, 1800);
  EXPECT_FLOAT_EQ(canvas_->Zoom(), 1.0f / 3);
  EXPECT_TRUE(SameRect(canvas_->Destination(), 0, 0, 800, 600));
  // The fit (a third) shows at most one pixel of the half-size copy per
  // window pixel; a quarter-size copy would not do.
  EXPECT_EQ(canvas_->ReductionAllowed(), 2);

  // The same frame at full size keeps the view as it is.
  canvas_->SetImage(frame);
  EXPECT_EQ(canvas_->PictureReduction(), 1);
  EXPECT_FLOAT_EQ(canvas_->Zoom(), 1.0f / 3);
  EXPECT_TRUE(canvas_->FitMode());
}

TEST_F(CanvasTest, TheViewOfAReducedCopyIsTheViewOfTheFrame) {
  MakeCanvas(400, 300);
  cv::Mat frame(1200, 1600, CV_8UC3);
  cv::RNG(3).fill(frame, cv::RNG::UNIFORM, 0, 256);
  cv::GaussianBlur(frame, frame, cv::Size(9, 9), 3);
  // Every seventh window pixel each way, edges included.
  const auto sample = [&] {
    cv::Mat shown(300 / 7 + 1, 400 / 7 + 1, CV_8UC3);
    for (int y = 0; y < shown.rows; ++y)
      for (int x = 0; x < shown.cols; ++x) {
        const COLORREF c = Shown(std::min(7 * x, 399), std::min(7 * y, 299));
        shown.at<cv::Vec3b>(y, x) = cv::Vec3b(GetBValue(c), GetGValue(c), GetRValue(c));
      }
    return shown;
  };
  canvas_->SetImage(frame);
  Pump();
  const cv::Mat full = sample();
  canvas_->SetImage(Halved(frame), 1600, 1200);
  Pump();
  const cv::Mat reduced = sample();
  cv::Mat difference;
  cv::absdiff(full, reduced, difference);
  double largest = 0;
  cv::minMaxLoc(difference.reshape(1), nullptr, &largest);
  EXPECT_LE(largest, 3);

  // Zoomed in past what the copy holds, the copy is enlarged in blocks
  // where the frame itself would be drawn: pixel for pixel at zoom 1 the
  // copy shows each of its pixels as a 2 x 2 block.
  for (int i = 0; i < 2; ++i) canvas_->ZoomIn();
  ASSERT_FLOAT_EQ(canvas_->Zoom(), 1.0f);
  EXPECT_EQ(canvas_->ReductionAllowed(), 1);
  Pump();
  const RECT v = canvas_->ViewWindow();
  const int x = 10 - v.left % 2, y = 10 - v.top % 2;  // the first window pixel of a block
  EXPECT_EQ(Shown(x, y), Shown(x + 1, y + 1));
}

TEST_F(CanvasTest, ReductionAllowedFollowsTheZoom) {
  MakeCanvas(400, 300);
  EXPECT_EQ(canvas_->ReductionAllowed(), 1);  // no picture yet
  canvas_->SetImage(cv::Mat(1600, 3200, CV_8UC3, cv::Scalar::all(9)));
  EXPECT_FLOAT_EQ(canvas_->Zoom(), 0.125f);
  EXPECT_EQ(canvas_->ReductionAllowed(), 8);
  canvas_->ZoomIn();
  EXPECT_FLOAT_EQ(canvas_->Zoom(), 0.25f);
  EXPECT_EQ(canvas_->ReductionAllowed(), 4);
  canvas_->ZoomIn();
  EXPECT_EQ(canvas_->ReductionAllowed(), 2);
  canvas_->ZoomIn();
  EXPECT_EQ(canvas_->ReductionAllowed(), 1);
  canvas_->ZoomIn();
  EXPECT_EQ(canvas_->ReductionAllowed(), 1);
}

TEST_F(CanvasTest, ACanvasOfNoSizeTakesWholeFrames) {
  MakeCanvas(-2, -2);
  canvas_->SetImage(Pattern(640, 480));
  EXPECT_EQ(canvas_->ReductionAllowed(), 1);
}

TEST_F(CanvasTest, QuarterTurnsOfAReducedCopyTurnTheFrameSize) {
  MakeCanvas(400, 300);
  canvas_->SetImage(Halved(Pattern(800, 400)), 800, 400);
  ASSERT_TRUE(canvas_->Rotate90());
  int w = 0, h = 0;
  ASSERT_TRUE(canvas_->PictureSize(&w, &h));
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 800);
  EXPECT_EQ(canvas_->Picture().GetWidth(), 200);
  EXPECT_EQ(canvas_->Picture().GetHeight(), 400);
  // The next frame comes turned, reduced the same: the view stays.
  const float zoom = canvas_->Zoom();
  canvas_->SetImage(cv::Mat(400, 200, CV_8UC3, cv::Scalar::all(1)), 400, 800);
  EXPECT_FLOAT_EQ(canvas_->Zoom(), zoom);
}

TEST_F(CanvasTest, SizesThatAreNoWholeReductionAreRefused) {
  MakeCanvas(400, 300);
  canvas_->SetImage(Pattern(64, 48));
  for (const cv::Size logical : {cv::Size(96, 72), cv::Size(63, 48), cv::Size(64 * 16, 48 * 16), cv::Size(200, 96)}) {
    canvas_->SetImage(cv::Mat(48, 64, CV_8UC3, cv::Scalar::all(200)), logical.width, logical.height);
    int w = 0, h = 0;
    ASSERT_TRUE(canvas_->PictureSize(&w, &h));
    EXPECT_EQ(w, 64) << logical;
    EXPECT_EQ(h, 48) << logical;
  }
  // An odd frame side: the copy holds the partial last pixel.
  canvas_->SetImage(cv::Mat(25, 33, CV_8UC3, cv::Scalar::all(1)), 65, 49);
  EXPECT_EQ(canvas_->PictureReduction(), 2);
}

}  // namespace
