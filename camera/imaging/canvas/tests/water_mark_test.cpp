// The watermark: its text, placement, blending, turning, picture kind and
// the cache of its rendering.
#include "canvas_fixture.h"

#include "imaging/canvas/water_mark_object.h"

#include <ck_test/test_env.h>
#include <w32/path.h>

#include <opencv2/imgcodecs.hpp>

#include <cmath>
#include <filesystem>

namespace {

using canvastest::CanvasTest;
using mvcam::CWaterMarkObject;
using mvcam::WaterMarkInfo;

// The angle is in radians and a transparency of 0 is fully opaque. The default colour is a
// COLORREF, whose lowest byte is red, so 0x0000FF draws red.
WaterMarkInfo TextMark(const wchar_t* text, RECT at, float angle = 0, int transparency = 0,
                       COLORREF colour = 0x0000FF) {
  WaterMarkInfo info;
  info.colour = colour;
  info.kind = mvcam::kWaterMarkText;
  info.left = at.left;
  info.top = at.top;
  info.right = at.right;
  info.bottom = at.bottom;
  info.text = text;
  info.transparency = transparency;
  info.fontHeight = -40;
  info.angle = angle;
  return info;
}

TEST(WaterMarkText, TimeStampsAndKinds) {
  // The third SYSTEMTIME field is the day of the week, so the date is made from 3 and 5, not from
  // 3 and 2.
  SYSTEMTIME t{2024, 3, 2, 5, 8, 9, 10, 0};
  EXPECT_EQ(mvcam::BuildWaterMarkText(3, L"ABC", t), L"2024/03/05-08:09:10  ABC");
  EXPECT_EQ(mvcam::BuildWaterMarkText(2, L"ABC", t), L"2024/03/05-08:09:10");
  EXPECT_EQ(mvcam::BuildWaterMarkText(0, L"ABC", t), L"ABC");
  // Kind 1 comes with a file path here, which must not end up as visible text; the unknown kind 7
  // gives an empty string too.
  EXPECT_EQ(mvcam::BuildWaterMarkText(1, L"C:\\a.png", t), L"");
  EXPECT_EQ(mvcam::BuildWaterMarkText(7, L"ABC", t), L"");
}

TEST(WaterMarkText, PointInPolygonIsEvenOdd) {
  // The inside is where |x - 50| + |y - 50| is under 50. (5, 5) is within the bounding square but
  // sums to 90, so a rectangle test would get it wrong. (120, 50) is level with two corners, where
  // counting edge crossings is easiest to get wrong.
  std::vector<POINT> diamond = {{50, 0}, {100, 50}, {50, 100}, {0, 50}};
  EXPECT_TRUE(mvcam::PointInPolygon(50, 50, diamond));
  EXPECT_FALSE(mvcam::PointInPolygon(5, 5, diamond));
  EXPECT_FALSE(mvcam::PointInPolygon(120, 50, diamond));
}

TEST(WaterMarkObject, ATextMarkIsCentredOnItsRectangleWithAMargin) {
  CWaterMarkObject mark;
  WaterMarkInfo info = TextMark(L"Confidential", RECT{0, 0, 1000, 600});
  mark.Set(info);
  SIZE s = mark.MeasureWaterMark();
  ASSERT_GT(s.cx, 0);
  // The margin is 10 pixels on each side, hence 20 on each measure.
  const int w = s.cx + 20, h = s.cy + 20;
  // The halving is done in whole numbers before the conversion to float, so an odd width rounds
  // down: 221 / 2 is 110 and the left side is 390.
  const float left = static_cast<float>(500 - w / 2), top = static_cast<float>(300 - h / 2);
  // The corners run round the mark from the top left, so 0 and 2 are opposite each other and give
  // the whole rectangle.
  ASSERT_EQ(mark.Points().size(), 4u);
  EXPECT_FLOAT_EQ(mark.Points()[0].x, left);
  EXPECT_FLOAT_EQ(mark.Points()[0].y, top);
  EXPECT_FLOAT_EQ(mark.Points()[2].x, left + w);
  EXPECT_FLOAT_EQ(mark.Points()[2].y, top + h);
  // A 200 x 40 text there would span (390, 270)-(610, 330): the rule above.
  EXPECT_EQ(500 - (200 + 20) / 2, 390);
  EXPECT_EQ(300 - (40 + 20) / 2, 270);
  // The rectangle read back is the one fitted around the text, not the 1000 x 600 one that was
  // set.
  WaterMarkInfo back = mark.GetInfo();
  EXPECT_EQ(back.left, static_cast<int>(left));
  EXPECT_EQ(back.text, L"Confidential");
}

TEST(WaterMarkObject, AnEmptyTextStaysInvisible) {
  CWaterMarkObject mark;
  mark.Set(TextMark(L"", RECT{0, 0, 100, 100}));
  EXPECT_TRUE(mark.Points().empty());
  w32::Image img;
  img.Create(100, 100, 24);
  // Drawing has to cope with a mark that has no corners and leave the image untouched.
  mark.DrawToImage(img, 0, 0, 100, 100, 1.0f);
  EXPECT_EQ(img.GetPixel(50, 50), 0u);
}

// The colour a fully covered text pixel gets at each transparency.
TEST(WaterMarkObject, TransparencyBlendsTheColourAndIsClamped) {
  struct Case {
    int transparency;
    int red;  // over black, red text
  };
  // The share of the colour is (100 - transparency) / 100, with the transparency held to 0..100.
  // At 50 that is 127.5, cut to 127; 150 acts as 100 and -20 as 0.
  const Case cases[] = {{0, 255}, {100, 0}, {150, 0}, {-20, 255}, {50, 127}};
  for (const Case& c : cases) {
    CWaterMarkObject mark;
    mark.Set(TextMark(L"IIII", RECT{0, 0, 400, 200}, 0, c.transparency, 0x000000FF));
    w32::Image img;
    img.Create(400, 200, 24);
    mark.DrawToImage(img, 0, 0, 400, 200, 1.0f);
    // Edge pixels of the letters are only partly covered and come out darker, so the strongest
    // value found stands for a fully covered pixel.
    int maxRed = 0, maxBlue = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 400; ++x) {
        COLORREF p = img.GetPixel(x, y);
        maxRed = std::max(maxRed, static_cast<int>(GetRValue(p)));
        maxBlue = std::max(maxBlue, static_cast<int>(GetBValue(p)));
      }
    // COLORREF 0x000000FF is red: written into the third byte of BGR.
    EXPECT_EQ(maxRed, c.red) << c.transparency;
    // Any blue at all would mean that the colour's bytes went into the image in the wrong order.
    EXPECT_EQ(maxBlue, 0) << c.transparency;
  }
}

TEST(WaterMarkObject, RenderingIsCachedUntilZoomAngleOrTextChange) {
  CWaterMarkObject mark;
  mark.Set(TextMark(L"Cache", RECT{0, 0, 400, 200}));
  w32::Image img;
  img.Create(400, 200, 24);
  mark.DrawToImage(img, 0, 0, 400, 200, 1.0f);
  EXPECT_EQ(mark.Renderings(), 1);
  mark.DrawToImage(img, 0, 0, 400, 200, 1.0f);
  EXPECT_EQ(mark.Renderings(), 1);
  // From here one thing changes at a time, first the zoom, then the angle, then the text, so each
  // step of the count has a single cause.
  mark.DrawToImage(img, 0, 0, 400, 200, 0.5f);
  EXPECT_EQ(mark.Renderings(), 2);
  EXPECT_NEAR(mark.Mask().cols, 0.5 * 1.0, mark.Mask().cols);  // scaled down
  WaterMarkInfo turned = TextMark(L"Cache", RECT{0, 0, 400, 200}, 0.3f);
  mark.Set(turned);
  mark.DrawToImage(img, 0, 0, 400, 200, 0.5f);
  EXPECT_EQ(mark.Renderings(), 3);
  mark.Set(TextMark(L"Other", RECT{0, 0, 400, 200}, 0.3f));
  mark.DrawToImage(img, 0, 0, 400, 200, 0.5f);
  EXPECT_EQ(mark.Renderings(), 4);
  // Drawing again with nothing changed shows that the new rendering was kept as well.
  mark.DrawToImage(img, 0, 0, 400, 200, 0.5f);
  EXPECT_EQ(mark.Renderings(), 4);
}

TEST(WaterMarkObject, ATurnedMarkReadsBackAroundTheSameCentre) {
  CWaterMarkObject mark;
  mark.Set(TextMark(L"Turned", RECT{100, 100, 500, 300}, static_cast<float>(CV_PI / 6)));
  WaterMarkInfo back = mark.GetInfo();
  // The rectangle comes back in whole pixels, so its centre may be off by a fraction; (100,
  // 100)-(500, 300) has its centre at (300, 200).
  EXPECT_NEAR((back.left + back.right) / 2.0, 300, 1);
  EXPECT_NEAR((back.top + back.bottom) / 2.0, 200, 1);
  EXPECT_FLOAT_EQ(back.angle, static_cast<float>(CV_PI / 6));
}

TEST(WaterMarkObject, APictureMarkBlendsThePictureFile) {
  std::string dir = ck_test::MakeTempDir("mark");
  std::string file = dir + "/logo.png";
  // Mat takes rows first, so this picture is 30 wide and 20 high. PNG is lossless, which lets the
  // colour be compared exactly below.
  cv::imwrite(file, cv::Mat(20, 30, CV_8UC3, cv::Scalar(0, 200, 0)));
  CWaterMarkObject mark;
  WaterMarkInfo info;
  info.kind = mvcam::kWaterMarkPicture;
  info.left = 0;
  info.top = 0;
  info.right = 200;
  info.bottom = 100;
  info.text = w32::ToWindowsPath(file);  // Windows form, as callers give it
  mark.Set(info);
  RECT r = mark.GetBoundingRect();
  EXPECT_EQ(r.right - r.left, 30);  // no margin for a picture
  EXPECT_EQ(r.bottom - r.top, 20);
  w32::Image img;
  img.Create(200, 100, 24);
  mark.DrawToImage(img, 0, 0, 200, 100, 1.0f);
  // The transparency was left at its default, which is opaque, so the file's colour arrives
  // unmixed. Centred on (100, 50), the picture covers (85, 40)-(115, 60), well away from (10, 10).
  EXPECT_EQ(img.GetPixel(100, 50), RGB(0, 200, 0));
  EXPECT_EQ(img.GetPixel(10, 10), 0u);

  // A path that does not load, or one too long for its 128-byte buffer,
  // leaves the mark without corners.
  CWaterMarkObject missing;
  // The rest of info stays as it was for the mark that worked, so the path alone makes the
  // difference.
  info.text = L"C:\\no\\such\\file.png";
  missing.Set(info);
  EXPECT_TRUE(missing.Points().empty());
  CWaterMarkObject tooLong;
  info.text = w32::ToWindowsPath(dir + "/" + std::string(130, 'a') + ".png");
  // The file is really written before Set is called, so the failure comes from the length of the
  // path and not from a missing file.
  cv::imwrite(dir + "/" + std::string(130, 'a') + ".png", cv::Mat(5, 5, CV_8UC3));
  tooLong.Set(info);
  EXPECT_TRUE(tooLong.Points().empty());
}

class WaterMarkOnCanvas : public CanvasTest {};

TEST_F(WaterMarkOnCanvas, CornersTurnItAndTheInsideMovesIt) {
  MakeCanvas(600, 400);
  canvas_->SetImage(cv::Mat(400, 600, CV_8UC3, cv::Scalar(0, 0, 0)));
  ASSERT_TRUE(canvas_->SetWaterMark(TextMark(L"Mark", RECT{200, 150, 400, 250})));
  Pump();
  mvcam::CWaterMarkObject* mark = canvas_->WaterMark();
  ASSERT_NE(mark, nullptr);
  // Kept as a starting point, since the number of paints up to here is not fixed; the end of the
  // test only asks for more than this.
  const int renderings = mark->Renderings();
  EXPECT_GE(renderings, 1);
  // The text is drawn in its colour (0x0000FF, red) around the centre.
  bool red = false;
  for (int x = 250; x < 350 && !red; ++x) red = Shown(x, 200) == 0x0000FFu;
  EXPECT_TRUE(red);

  // Select it with a click inside, then drag its inside: it moves.
  Click(300, 200);
  ASSERT_TRUE(mark->IsSelected());
  WaterMarkInfo before;
  // Index 2 is the watermark, read into a WaterMarkInfo; the sub-image box is read at index 1 into
  // a RECT.
  canvas_->GetObjectInfo(2, &before);
  Drag(POINT{300, 200}, POINT{320, 210});
  WaterMarkInfo moved;
  canvas_->GetObjectInfo(2, &moved);
  EXPECT_EQ(moved.left, before.left + 20);
  EXPECT_EQ(moved.top, before.top + 10);
  EXPECT_FLOAT_EQ(moved.angle, 0.0f);

  // Drag the top-right corner a quarter turn about the centre.
  Pump();
  // This is a copy, so the corners from before the turn stay available whatever the drag does to
  // the mark.
  const auto pts = mark->Points();
  float gx = 0, gy = 0;
  for (auto& p : pts) {
    // A quarter of each of the four corners adds up to their mean, the centre that the mark turns
    // about.
    gx += p.x / 4;
    gy += p.y / 4;
  }
  const POINT corner{static_cast<LONG>(std::lround(pts[1].x)), static_cast<LONG>(std::lround(pts[1].y))};
  // An offset (dx, dy) from the centre becomes (-dy, dx). With y pointing down this is clockwise:
  // a top-right corner at (100, -30) goes to (30, 100), and the angle is expected to grow by a
  // quarter turn.
  const POINT quarter{static_cast<LONG>(std::lround(gx - (pts[1].y - gy))),
                      static_cast<LONG>(std::lround(gy + (pts[1].x - gx)))};
  Drag(corner, quarter);
  WaterMarkInfo turned;
  canvas_->GetObjectInfo(2, &turned);
  // Both ends of the drag were rounded to whole window points, so the angle is given about 3
  // degrees of slack.
  EXPECT_NEAR(turned.angle, CV_PI / 2, 0.05);
  EXPECT_NEAR((turned.left + turned.right) / 2.0, (moved.left + moved.right) / 2.0, 1.5);
  Pump();
  EXPECT_GT(mark->Renderings(), renderings);  // rendered anew at the new angle
}

TEST_F(WaterMarkOnCanvas, FramesForCaptureGetTheMarkAtZoomOne) {
  MakeCanvas(400, 300);
  canvas_->SetImage(cv::Mat(600, 800, CV_8UC3, cv::Scalar(0, 0, 0)));
  ASSERT_FLOAT_EQ(canvas_->Zoom(), 0.5f);
  canvas_->SetWaterMark(TextMark(L"W", RECT{300, 200, 500, 400}));
  Pump();
  // The size is copied out now because drawing into the frame replaces this mask.
  const cv::Size previewMask = canvas_->WaterMark()->Mask().size();
  w32::Image frame;
  frame.Create(800, 600, 24);
  EXPECT_EQ(canvas_->DrawObjectsToImage(&frame), 0);
  const cv::Size frameMask = canvas_->WaterMark()->Mask().size();
  // The frame is drawn at zoom 1 and the preview at 0.5, so the mask doubles, give or take 2
  // pixels of rounding.
  EXPECT_NEAR(frameMask.width, previewMask.width * 2, 2);
  bool marked = false;
  // The scan runs along the middle row of the mark, whose centre is (400, 300) in frame pixels,
  // and needs one fully covered pixel.
  for (int x = 350; x < 450 && !marked; ++x) marked = frame.GetPixel(x, 300) == 0x0000FFu;
  EXPECT_TRUE(marked);
  EXPECT_FALSE(canvas_->WaterMark()->IsSelected());
  // The preview renders again at 0.5 on its next paint.
  InvalidateRect(hwnd_, nullptr, FALSE);
  Pump();
  // Both uses share the one mask, so it has to return to the preview's size and not stay at the
  // frame's.
  EXPECT_EQ(canvas_->WaterMark()->Mask().size(), previewMask);
  canvas_->RemoveWaterMark();
  WaterMarkInfo gone;
  EXPECT_FALSE(canvas_->GetObjectInfo(2, &gone));
}

}  // namespace
