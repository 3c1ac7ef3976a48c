// The drawing worker: margins, rotation and outlines of each converted
// frame, and what it hands to the display window.
#include "capture/display/display_messages.h"
#include "capture/display/drawing_worker.h"
#include "capture/display/output_slot.h"
#include "capture/outline/page_outline.h"
#include "display_test_frames.h"
#include "imaging/files/jpeg_frame.h"

#include <w32/user.h>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <algorithm>
#include <memory>

namespace {

using namespace displaytest;

// What the window received.
struct Received {
  // Counts main frames only. Sub-image frames have their own counter, so a test can tell which of
  // the two messages arrived.
  int frames = 0;
  // Cloned from the message. It stays empty when a frame is handed on compressed, and the picture
  // must then be decoded from deferred.
  cv::Mat newest;
  cv::Mat shown;
  std::vector<cv::RotatedRect> outlines;
  std::vector<cv::Mat> kept;  // every newest frame, shared as the window keeps it
  mvcam::DeferredFrame deferred;
  // The size in whole-frame pixels after cut and turn, which for a reduced frame is larger than
  // the size of shown.
  cv::Size frameSize;
  int subFrames = 0;
  cv::Mat sub;
};

// A window procedure is a plain callback with no test object to reach, so what it records lives in
// one static that all tests share. SetUp empties it, or counts would run on from test to test.
Received& Got() {
  static Received r;
  return r;
}

// Runs inside the drawing pass: the tests read Got() right after RunDrawingPass without pumping
// messages. The structures behind the l parameter belong to the sender, so what is needed later is
// copied out here.
LRESULT CALLBACK RecordingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == mvcam::kDisplayNewFrame) {
    auto* f = reinterpret_cast<const mvcam::DisplayFrame*>(l);
    ++Got().frames;
    Got().newest = f->newestFrame.clone();
    // A deep copy is needed because the shown picture can be the slot's own memory, which is given
    // back for the next frame once this handler returns.
    Got().shown = f->shownPicture.clone();
    Got().outlines = f->outlines;
    // Deliberately not cloned. The header shares the pixels and holds a reference, so a worker
    // that drew into a buffer still held here would change this entry too.
    Got().kept.push_back(f->newestFrame);
    Got().deferred = f->deferred;
    Got().frameSize = f->frameSize;
    return 0;
  }
  if (m == mvcam::kDisplaySubImageFrame) {
    ++Got().subFrames;
    Got().sub = reinterpret_cast<const mvcam::CBGR24Data*>(l)->ToImage();
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

// Runs the worker's passes directly on the test thread, with no worker thread and no converter. A
// test fills an output slot, runs one pass and reads what the window recorded, so the results
// don't depend on timing.
class Drawing : public ::testing::Test {
 protected:
  void SetUp() override {
    Got() = Received();
    WNDCLASSW wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = L"DrawingTestWindow";
    // The result isn't checked because the class stays registered after the first test. Whether a
    // window can be made from it is what the assertion below checks.
    RegisterClassW(&wc);
    window_ = CreateWindowExW(0, L"DrawingTestWindow", L"", WS_POPUP, 0, 0, 10, 10, nullptr,
                              nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    // The pass sends its messages to this handle, so it must be set before the first Draw.
    core.window.store(window_);
  }
  void TearDown() override { DestroyWindow(window_); }
  // A converted frame in output slot 0, then one pass.
  void Draw(const cv::Mat& picture) {
    // The slot gets a bare pointer and a byte count, so the picture must be continuous, without
    // row padding: 12 x 8 pixels are 96 * 3 = 288 bytes. Rows go in top first, unlike the
    // bottom-up RGB24 of an input slot.
    mvcam::FillFrameSlot(static_cast<int32_t>(picture.total() * 3), &core.output[0],
                         MEDIASUBTYPE_RGB24, picture.data, picture.cols, picture.rows);
    mvcam::RunDrawingPass(core, buffers);
  }
  // The order is left, top, right, bottom, and a negative value means unset.
  void Margins(int l, int t, int r, int b) {
    core.margins[0] = l;
    core.margins[1] = t;
    core.margins[2] = r;
    core.margins[3] = b;
  }

  mvcam::DisplayCore core;
  // Lives as long as the test, so work begun in one pass, such as an outline search, can be picked
  // up by the next.
  mvcam::DrawingBuffers buffers;
  HWND window_ = nullptr;
};

TEST_F(Drawing, PlainFrameReachesTheWindowAndTheSlotIsTaken) {
  cv::Mat picture = Coordinates(12, 8);
  Draw(picture);
  EXPECT_EQ(Got().frames, 1);
  EXPECT_EQ(MaxDifference(Got().newest, picture), 0);
  EXPECT_EQ(MaxDifference(Got().shown, picture), 0);
  EXPECT_TRUE(Got().outlines.empty());
  EXPECT_EQ(core.output[0].state.load(), mvcam::kFrameSlotTaken);
  // The slot is already marked taken, so this pass must not send the same frame a second time.
  mvcam::RunDrawingPass(core, buffers);  // nothing new
  EXPECT_EQ(Got().frames, 1);
}

TEST_F(Drawing, MarginsCutBeforeTheTurn) {
  cv::Mat picture = Coordinates(40, 20);
  // The order of the steps shows in the size. Cutting first leaves 28 x 16, turned to 16 x 28.
  // Turning first would make the frame 20 x 40, and the same margins would leave 8 x 36.
  Margins(4, 0, 8, 4);
  core.angle = 90;
  Draw(picture);
  // 28 x 16 inside the margins, then a quarter turn clockwise.
  cv::Mat inside = picture(cv::Rect(4, 0, 28, 16));
  cv::Mat expected;
  cv::rotate(inside, expected, cv::ROTATE_90_CLOCKWISE);
  EXPECT_EQ(MaxDifference(Got().newest, expected), 0);
}

TEST_F(Drawing, MarginsThatLeaveNothingOrAreUnsetShowTheWholePicture) {
  cv::Mat picture = Coordinates(16, 8);
  // In order: the width is used up (8 + 8 = 16), the height is used up (4 + 4 = 8), all are unset,
  // one unset margin cancels the others as well, and one margin is wider than the picture. A
  // partial cut in any of these would fail the comparison.
  const int cases[][4] = {{8, 0, 8, 0}, {0, 4, 0, 4}, {-1, -1, -1, -1}, {-1, 0, 4, 0}, {20, 0, 0, 0}};
  for (const auto& m : cases) {
    Margins(m[0], m[1], m[2], m[3]);
    Draw(picture);
    EXPECT_EQ(MaxDifference(Got().newest, picture), 0) << m[0] << " " << m[1] << " " << m[2] << " " << m[3];
  }
}

TEST_F(Drawing, EveryQuarterTurnAndItsNegativeTwin) {
  // Unequal sides make a quarter turn change the size, and coordinate pixels tell a clockwise turn
  // from a counterclockwise one of the same size.
  cv::Mat picture = Coordinates(6, 4);
  struct Turn {
    int angle;
    int code;  // -1: none
  };
  // A negative angle must equal its positive counterpart a full turn later: -90 gives the same
  // picture as 270, and -270 the same as 90.
  const Turn turns[] = {{0, -1},
                        {90, cv::ROTATE_90_CLOCKWISE},
                        {180, cv::ROTATE_180},
                        {270, cv::ROTATE_90_COUNTERCLOCKWISE},
                        {-90, cv::ROTATE_90_COUNTERCLOCKWISE},
                        {-180, cv::ROTATE_180},
                        {-270, cv::ROTATE_90_CLOCKWISE}};
  for (const Turn& t : turns) {
    core.angle = t.angle;
    Draw(picture);
    cv::Mat expected = picture;
    if (t.code >= 0) cv::rotate(picture, expected, t.code);
    EXPECT_EQ(MaxDifference(Got().newest, expected), 0) << t.angle;
  }
}

TEST_F(Drawing, OutlineModeDrawsBlueOutlineDrawingGreenOnTheShownPictureOnly) {
  cv::Mat picture(60, 80, CV_8UC3, cv::Scalar(90, 90, 90));
  struct Case {
    bool mode;
    bool drawing;
    cv::Vec3b colour;
  };
  // Colours are in BGR order, so {255, 0, 0} is blue. The last case fixes the precedence: with
  // both switches on, the outline is green.
  const Case cases[] = {{true, false, {255, 0, 0}}, {false, true, {0, 255, 0}}, {true, true, {0, 255, 0}}};
  for (const Case& c : cases) {
    core.outlineMode = c.mode;
    core.outlineDrawing = c.drawing;
    Draw(picture);
    // Nothing in view: the whole frame is the outline, drawn along its edge.
    ASSERT_EQ(Got().outlines.size(), 1u);
    EXPECT_NEAR(Got().outlines[0].size.width, 80, 1);
    EXPECT_NEAR(Got().outlines[0].size.height, 60, 1);
    // Row 1, column 40 is the middle of the top edge, where the outline of the whole frame runs.
    // The same pixel of the newest frame must keep its grey, since that picture is what gets read
    // and saved.
    EXPECT_EQ(Got().shown.at<cv::Vec3b>(1, 40), c.colour);
    EXPECT_EQ(Got().newest.at<cv::Vec3b>(1, 40), cv::Vec3b(90, 90, 90));
  }
}

TEST_F(Drawing, OutlinesOnACutAndTurnedFrameMarkOnlyTheShownPicture) {
  cv::Mat picture(60, 80, CV_8UC3, cv::Scalar(90, 90, 90));
  struct Case {
    int angle;
    int margins[4];
  };
  // The pictures shown are 70 x 50 after the cut, 60 x 80 after the turn, and 60 x 70 after a left
  // margin of 10 and a turn. Outlines must be placed in these sizes, not in the 80 x 60 of the
  // slot.
  const Case cases[] = {{0, {4, 2, 6, 8}}, {90, {-1, -1, -1, -1}}, {270, {10, 0, 0, 0}}};
  for (const Case& c : cases) {
    core.outlineMode = true;
    core.angle = c.angle;
    Margins(c.margins[0], c.margins[1], c.margins[2], c.margins[3]);
    Draw(picture);
    ASSERT_FALSE(Got().shown.empty()) << c.angle;
    EXPECT_EQ(Got().shown.size(), Got().newest.size()) << c.angle;
    EXPECT_EQ(Got().shown.at<cv::Vec3b>(1, Got().shown.cols / 2), cv::Vec3b(255, 0, 0)) << c.angle;
    // Viewed as one channel, the count covers each colour value by itself, so a single changed
    // channel anywhere in the newest frame is found.
    EXPECT_EQ(cv::countNonZero(Got().newest.reshape(1) != 90), 0) << c.angle;
    EXPECT_EQ(core.output[0].state.load(), mvcam::kFrameSlotTaken) << c.angle;
  }
}

// The window keeps each frame it gets; drawing the next ones never writes
// over a frame it still holds, with or without outlines.
TEST_F(Drawing, FramesTheWindowKeepsStayAsTheyWere) {
  std::vector<cv::Mat> pictures;
  // Blue rises by 10 per frame, so a buffer used again too early differs from its own picture by
  // at least 10.
  for (int i = 0; i < 6; ++i) pictures.emplace_back(30, 40, CV_8UC3, cv::Scalar(10 * i, 20, 30));
  for (int i = 0; i < 6; ++i) {
    // Alternating the mode mixes passes that need a separate picture to draw on with passes that
    // don't, while the window holds all earlier frames.
    core.outlineMode = i % 2 == 1;
    Draw(pictures[i]);
  }
  ASSERT_EQ(Got().kept.size(), pictures.size());
  for (size_t i = 0; i < pictures.size(); ++i) EXPECT_EQ(MaxDifference(Got().kept[i], pictures[i]), 0) << i;
}

TEST_F(Drawing, SeveralOutlinesGiveTheRegionList) {
  cv::Mat picture(60, 80, CV_8UC3, cv::Scalar(90, 90, 90));
  core.outlineMode = true;
  core.severalOutlines = true;
  Draw(picture);
  ASSERT_EQ(Got().outlines.size(), 1u);  // no region found: the whole frame
  // The middle of the left edge, one pixel in, must be blue: the list's only entry is drawn around
  // the whole frame.
  EXPECT_EQ(Got().shown.at<cv::Vec3b>(30, 1), cv::Vec3b(255, 0, 0));
}

// Frames of two pixels or less on a side, with outlines searched in every
// mode and every turn: each is shown with the whole frame as its outline,
// and nothing is thrown on the worker.
TEST_F(Drawing, TinyFramesWithOutlinesAreShownWithoutThrowing) {
  const cv::Size sizes[] = {{1, 1}, {2, 2}, {1, 600}, {600, 2}, {2, 3}};
  int shown = 0;
  for (const cv::Size& size : sizes)
    for (bool several : {false, true})
      for (int angle : {0, 90}) {
        core.outlineMode = true;
        // Tied to the same flag, so the loop covers outline mode with a single outline, and both
        // modes together with several.
        core.outlineDrawing = several;
        core.severalOutlines = several;
        core.angle = angle;
        cv::Mat picture(size, CV_8UC3, cv::Scalar(90, 90, 90));
        ASSERT_NO_THROW(Draw(picture)) << size << " several " << several << " angle " << angle;
        ++shown;
        ASSERT_EQ(Got().frames, shown);
        ASSERT_EQ(Got().outlines.size(), 1u);
        // Compares the number of pixels, not the size, because a quarter turn swaps the sides: 1 x
        // 600 becomes 600 x 1.
        EXPECT_EQ(Got().newest.total(), picture.total());
      }
}

TEST_F(Drawing, SubImageFramesGoToTheWindowAsTheirOwnMessage) {
  cv::Mat small = Coordinates(8, 6);
  // Slot 1 carries the sub-image. Slot 0 stays empty here, so the pass must cope with one filled
  // slot and send no main frame.
  mvcam::FillFrameSlot(static_cast<int32_t>(small.total() * 3), &core.output[1], MEDIASUBTYPE_RGB24,
                       small.data, 8, 6);
  mvcam::RunDrawingPass(core, buffers);
  EXPECT_EQ(Got().frames, 0);
  EXPECT_EQ(Got().subFrames, 1);
  EXPECT_EQ(MaxDifference(Got().sub, small), 0);
  EXPECT_EQ(core.output[1].state.load(), mvcam::kFrameSlotTaken);
}

TEST_F(Drawing, SlotShorterThanItsPictureIsTakenWithoutDrawing) {
  std::vector<uint8_t> bytes(10, 1);
  // An 8 x 8 picture needs 192 bytes and the slot says 10. Drawing it would read past the data,
  // yet the slot must still be taken or it would stay occupied.
  mvcam::FillFrameSlot(10, &core.output[0], MEDIASUBTYPE_RGB24, bytes.data(), 8, 8);
  mvcam::RunDrawingPass(core, buffers);
  EXPECT_EQ(Got().frames, 0);
  EXPECT_EQ(core.output[0].state.load(), mvcam::kFrameSlotTaken);
}

}  // namespace

namespace {

using namespace displaytest;

// Stands in for the conversion worker: it fills the slot with a smaller decode and attaches the
// original JPEG, from which the whole frame can be made later.
class ReducedDrawing : public Drawing {
 protected:
  // The JPEG decoded at 1 / reduction into output slot 0, described as the
  // conversion worker describes it, then one pass.
  void DrawReduced(const std::vector<uint8_t>& jpeg, int reduction) {
    mvcam::MjpgSlotDecoder decoder;
    mvcam::MjpgFrameSize size;
    // The callback normally picks a reduction for the frame's size; here it returns the test's
    // fixed one.
    ASSERT_TRUE(decoder.DecodeInto(jpeg.data(), jpeg.size(), core.output[0], mvcam::kJpegPixelCap,
                                   [&](int, int) { return reduction; }, &size));
    auto compressed = std::make_shared<mvcam::CompressedFrame>();
    compressed->jpeg.assign(jpeg.begin(), jpeg.end());
    // Describes the frame at its whole size beside the reduction. It is set before the slot is
    // published, so the pass finds the description that belongs to the pixels.
    core.slotFrame = mvcam::DisplayCore::SlotFrame{size.width, size.height, reduction, compressed};
    // Rounds up, so a partly filled last block still gives a pixel: 48 rows at an eighth are 6,
    // and 49 would be 7.
    const int w = (size.width + reduction - 1) / reduction, h = (size.height + reduction - 1) / reduction;
    mvcam::PublishFrameSlot(core.output[0], w, h, MEDIASUBTYPE_RGB24, static_cast<size_t>(w) * h * 3);
    mvcam::RunDrawingPass(core, buffers);
  }
};

TEST_F(ReducedDrawing, AReducedFrameIsShownReducedAndHandedOnCompressed) {
  const cv::Mat picture = Coordinates(64, 48);
  const std::vector<uint8_t> jpeg = Jpeg(picture);
  const cv::Mat whole = mvcam::DecodeJpegFrame(jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  // All four are multiples of the reduction 4, so the cut falls on whole reduced pixels. It leaves
  // 40 x 32 of the frame, 10 x 8 reduced, and the turn makes that 8 x 10.
  Margins(8, 4, 16, 12);
  core.angle = 270;
  DrawReduced(jpeg, 4);
  ASSERT_EQ(Got().frames, 1);
  // No whole picture is decoded for the window. It gets the JPEG with the cut and turn still to be
  // made.
  EXPECT_TRUE(Got().newest.empty());
  ASSERT_TRUE(Got().deferred.compressed);
  EXPECT_EQ(Got().deferred.compressed->jpeg, jpeg);
  EXPECT_EQ(Got().deferred.inside, cv::Rect(8, 4, 40, 32));
  EXPECT_EQ(Got().deferred.turn, 270);
  EXPECT_EQ(Got().frameSize, cv::Size(32, 40));
  EXPECT_EQ(Got().shown.size(), cv::Size(8, 10));
  EXPECT_EQ(core.output[0].state.load(), mvcam::kFrameSlotTaken);
  cv::Mat expected;
  cv::rotate(whole(cv::Rect(8, 4, 40, 32)), expected, cv::ROTATE_90_COUNTERCLOCKWISE);
  // Decoding later must give exactly the pixels of a whole decode that is then cut and turned.
  EXPECT_EQ(MaxDifference(mvcam::DecodeDeferredFrame(Got().deferred), expected), 0);

  // Without a cut or turn the slot's own picture is shown, and the slot is
  // given back after the window had it.
  Margins(-1, -1, -1, -1);
  core.angle = 0;
  DrawReduced(jpeg, 2);
  EXPECT_EQ(Got().shown.size(), cv::Size(32, 24));
  EXPECT_EQ(Got().frameSize, cv::Size(64, 48));
  EXPECT_EQ(Got().deferred.inside, cv::Rect(0, 0, 64, 48));
  EXPECT_EQ(core.output[0].state.load(), mvcam::kFrameSlotTaken);
}

TEST_F(ReducedDrawing, OutlinesOfAReducedFrameAreInTheWholeFramesPixels) {
  cv::Mat desk(480, 640, CV_8UC3, cv::Scalar(40, 40, 40));
  desk(cv::Rect(160, 120, 320, 240)).setTo(cv::Scalar(240, 240, 240));
  const std::vector<uint8_t> jpeg = Jpeg(desk);
  const cv::Mat whole = mvcam::DecodeJpegFrame(jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  // The reference comes from searching the whole decode directly, so the test compares two
  // searches and doesn't rest on exact page edges.
  const std::vector<cv::RotatedRect> expected = mvcam::SearchReducedFrame(whole, false, 0.03f);
  ASSERT_EQ(expected.size(), 1u);
  core.outlineDrawing = true;
  // The search runs beside the drawing: the first frame is drawn with the
  // whole frame as its outline, the next one after the search with what
  // it found.
  DrawReduced(jpeg, 2);
  ASSERT_EQ(Got().outlines.size(), 1u);
  EXPECT_EQ(Got().outlines[0].size, cv::Size2f(640, 480));
  // Without this wait the second frame could be drawn before the search ended and still carry the
  // whole frame as its outline.
  buffers.outlines.WaitForSearch();
  DrawReduced(jpeg, 2);
  ASSERT_EQ(Got().outlines.size(), 1u);
  const cv::RotatedRect& found = Got().outlines[0];
  // Two whole-frame pixels are one pixel of the half-size picture, the finest step a search there
  // can see.
  EXPECT_NEAR(found.center.x, expected[0].center.x, 2);
  EXPECT_NEAR(found.center.y, expected[0].center.y, 2);
  EXPECT_NEAR(found.size.width, expected[0].size.width, 4);
  EXPECT_NEAR(found.size.height, expected[0].size.height, 4);
  // Drawn in green on the half-size picture shown, along the page's edge.
  EXPECT_EQ(Got().shown.size(), cv::Size(320, 240));
  cv::Point2f corners[4];
  found.points(corners);
  const cv::Point2f side = (corners[0] + corners[1]) * 0.5f;  // the middle of one side
  // Maps pixel centres, not corners: whole-frame x = 160 gives 160.5 / 2 - 0.5 = 79.75, which
  // rounds to reduced pixel 80.
  const cv::Point2f reduced((side.x + 0.5f) / 2 - 0.5f, (side.y + 0.5f) / 2 - 0.5f);
  EXPECT_EQ(Got().shown.at<cv::Vec3b>(cvRound(reduced.y), cvRound(reduced.x)), cv::Vec3b(0, 255, 0));
  // The middle of the page must keep its own colour, so the outline is a line and not a filled
  // area.
  EXPECT_EQ(Got().shown.at<cv::Vec3b>(120, 160), cv::Vec3b(240, 240, 240));
}

TEST_F(ReducedDrawing, AFrameWhoseMarginsNoLongerFallOnReducedPixelsIsDecodedWhole) {
  const cv::Mat picture = Coordinates(64, 48);
  const std::vector<uint8_t> jpeg = Jpeg(picture);
  const cv::Mat whole = mvcam::DecodeJpegFrame(jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  // A margin of 4 is half a pixel at an eighth, so the reduced picture can't be cut exactly.
  Margins(4, 4, 4, 4);  // set after the frame was decoded at an eighth
  DrawReduced(jpeg, 8);
  ASSERT_EQ(Got().frames, 1);
  EXPECT_FALSE(Got().deferred.compressed);
  // The pass falls back to the attached JPEG and hands on finished pixels: 64 - 8 by 48 - 8, that
  // is 56 x 40.
  EXPECT_EQ(MaxDifference(Got().newest, whole(cv::Rect(4, 4, 56, 40))), 0);
  EXPECT_EQ(core.output[0].state.load(), mvcam::kFrameSlotTaken);
}

}  // namespace
