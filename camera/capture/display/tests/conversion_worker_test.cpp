// The conversion worker: each input subtype into a top-down BGR output
// slot, drops, the frame-rate limit and the one-frame hand-off.
#include "capture/display/conversion_worker.h"
#include "capture/handoff/yuy2_to_bgr.h"
#include "display_test_frames.h"
#include "imaging/files/jpeg_frame.h"
#include "imaging/files/tests/jpeg_bomb.h"

#include <w32/sync.h>

#include <gtest/gtest.h>

namespace {

using namespace displaytest;

// Calls the conversion pass directly on the test's thread, with no worker running, so slot states
// can be checked as soon as Pass returns. The decoder is made anew for each test, which also
// restarts the clock its frame-rate limit counts from.
class Conversion : public ::testing::Test {
 protected:
  mvcam::DisplayCore core;
  mvcam::MjpgSlotDecoder decoder;
  mvcam::CompressedFramePool kept;
  void Pass() { mvcam::RunConversionPass(core, decoder, kept); }
  mvcam::FrameSlot& in(int i = 0) { return core.input[i]; }
  mvcam::FrameSlot& out(int i = 0) { return core.output[i]; }
};

TEST_F(Conversion, Yuy2BecomesBgrOfTheSameSize) {
  auto yuy2 = FlatYuy2(8, 4, 81, 90, 240);  // red
  Put(in(), MEDIASUBTYPE_YUY2, yuy2, 8, 4);
  Pass();
  ASSERT_TRUE(mvcam::FrameSlotHasNewFrame(out()));
  EXPECT_FALSE(mvcam::FrameSlotHasNewFrame(in()));
  EXPECT_EQ(out().width, 8);
  EXPECT_EQ(out().height, 4);
  EXPECT_TRUE(IsEqualGUID(out().subtype, MEDIASUBTYPE_RGB24));
  // Two bytes a pixel become three: 64 bytes of YUY2 give 96 bytes of BGR, with no row padding
  // counted.
  EXPECT_EQ(out().length, 8 * 4 * 3);
  std::vector<uint8_t> expected(8 * 4 * 3);
  // The reference comes from the converter itself, so this checks that the pass hands over the
  // right bytes and size, not the colour arithmetic.
  ASSERT_TRUE(mvcam::ConvertYuy2ToBgr(yuy2.data(), static_cast<long>(yuy2.size()), expected.data(), 8, 4));
  EXPECT_EQ(0, std::memcmp(out().data.get(), expected.data(), expected.size()));
}

TEST_F(Conversion, MjpgDecodesAtTheSizeItsHeaderGives) {
  cv::Mat picture = Quarters(48, 32);
  auto jpeg = Jpeg(picture);
  // The slot says another size; the JPEG's own counts.
  Put(in(), MEDIASUBTYPE_MJPG, jpeg, 640, 480);
  Pass();
  ASSERT_TRUE(mvcam::FrameSlotHasNewFrame(out()));
  EXPECT_EQ(out().width, 48);
  EXPECT_EQ(out().height, 32);
  // JPEG loses detail, so the output is held against another decode of the same bytes; against the
  // source picture a difference of 0 could not be expected.
  cv::Mat reference = mvcam::DecodeJpegFrame(jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  EXPECT_EQ(MaxDifference(SlotPicture(out()), reference), 0);
}

// A frame declaring more pixels than its format announced, or a bomb
// where none was announced, is dropped undecoded; the input is taken.
TEST_F(Conversion, MjpgLargerThanAnnouncedIsDropped) {
  // 48 x 32 is 1536 pixels against the 1200 announced by 40 x 30, so the first case is dropped.
  // The test above announces 640 x 480 for the same picture size, which is more than enough, and
  // there the frame is decoded. The second case announces 0 x 0, so no announced size is there to
  // compare with.
  struct Case {
    std::vector<uint8_t> jpeg;
    int width, height;
  } cases[] = {
      {Jpeg(Quarters(48, 32)), 40, 30},
      {mvcamtest::JpegDeclaring(30000, 30000), 0, 0},
      {mvcamtest::JpegDeclaring(65500, 65500), 1600, 1200},
  };
  for (const Case& c : cases) {
    Put(in(), MEDIASUBTYPE_MJPG, c.jpeg, c.width, c.height);
    Pass();
    EXPECT_FALSE(mvcam::FrameSlotHasNewFrame(out())) << c.width << "x" << c.height;
    // A dropped frame must still free its slot, or the source could not put the next one in.
    EXPECT_FALSE(mvcam::FrameSlotHasNewFrame(in()));
  }
}

TEST_F(Conversion, GreyJpegComesOutAsThreeEqualChannels) {
  cv::Mat grey(16, 16, CV_8UC1, cv::Scalar(100));
  tjhandle tj = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  tjCompress2(tj, grey.data, 16, 0, 16, TJPF_GRAY, &jpeg, &size, TJSAMP_GRAY, 95, 0);
  std::vector<uint8_t> bytes(jpeg, jpeg + size);
  tjFree(jpeg);
  tjDestroy(tj);
  Put(in(), MEDIASUBTYPE_MJPG, bytes, 16, 16);
  Pass();
  ASSERT_TRUE(mvcam::FrameSlotHasNewFrame(out()));
  cv::Vec3b p = SlotPicture(out()).at<cv::Vec3b>(8, 8);
  // Compression may shift the grey level by one, but the three channels come from one grey value
  // and must match exactly.
  EXPECT_NEAR(p[0], 100, 1);
  EXPECT_EQ(p[0], p[1]);
  EXPECT_EQ(p[1], p[2]);
}

TEST_F(Conversion, BottomUpRgb24TurnsTopDownWithPaddedOrPackedRows) {
  cv::Mat picture = Coordinates(5, 3);  // 15-byte rows, padded to 16 in a DIB
  PutBgr(in(), picture);
  Pass();
  ASSERT_TRUE(mvcam::FrameSlotHasNewFrame(out()));
  EXPECT_EQ(MaxDifference(SlotPicture(out()), picture), 0);
  // The output has to be freed before the second pass. Otherwise that pass would leave the input
  // waiting, and the old output would satisfy the checks below, because both halves of the test
  // expect the same picture.
  mvcam::MarkFrameSlotTaken(out());
  // Packed rows (no padding) are read as packed.
  std::vector<uint8_t> packed;
  // Rows are appended from the last to the first to make the data bottom-up. Three rows of 15
  // bytes give 45 bytes, where padded rows would take 48.
  for (int y = picture.rows - 1; y >= 0; --y) packed.insert(packed.end(), picture.ptr(y), picture.ptr(y) + 15);
  Put(in(), MEDIASUBTYPE_RGB24, packed, 5, 3);
  Pass();
  ASSERT_TRUE(mvcam::FrameSlotHasNewFrame(out()));
  EXPECT_EQ(MaxDifference(SlotPicture(out()), picture), 0);
}

// Frames that cannot be converted are dropped: the input is taken and the
// output gets nothing.
struct DroppedCase {
  const char* name;
  GUID subtype;
  std::vector<uint8_t> bytes;
  int width;
  int height;
};

TEST_F(Conversion, UnconvertibleFramesAreDroppedAndTaken) {
  // The short buffers miss by a single byte: 8 x 4 YUY2 needs 64 and gets 63, and RGB24 needs 96
  // and gets 95, its 24-byte rows needing no padding. The RGB32 buffer is complete, so only its
  // subtype rules it out, and the last case has data but no dimensions.
  const DroppedCase cases[] = {
      {"yuy2 one byte short", MEDIASUBTYPE_YUY2, std::vector<uint8_t>(8 * 4 * 2 - 1, 128), 8, 4},
      {"mjpg that is no jpeg", MEDIASUBTYPE_MJPG, std::vector<uint8_t>(300, 0x55), 8, 4},
      {"rgb24 shorter than its rows", MEDIASUBTYPE_RGB24, std::vector<uint8_t>(8 * 4 * 3 - 1, 9), 8, 4},
      {"another subtype", MEDIASUBTYPE_RGB32, std::vector<uint8_t>(8 * 4 * 4, 9), 8, 4},
      {"no size", MEDIASUBTYPE_YUY2, std::vector<uint8_t>(64, 128), 0, 0},
  };
  for (const DroppedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Put(in(), c.subtype, c.bytes, c.width, c.height);
    Pass();
    EXPECT_FALSE(mvcam::FrameSlotHasNewFrame(out()));
    EXPECT_EQ(in().state.load(), mvcam::kFrameSlotTaken);
  }
}

// The second picture differs from the first, so the test can tell a waiting frame from one that
// overwrote the output. Both have the same size, which means only the pixels can show it.
TEST_F(Conversion, WaitsWhileTheOutputStillHoldsANewFrame) {
  PutBgr(in(), Quarters(8, 8));
  Pass();
  ASSERT_TRUE(mvcam::FrameSlotHasNewFrame(out()));
  PutBgr(in(), Coordinates(8, 8));
  Pass();
  EXPECT_TRUE(mvcam::FrameSlotHasNewFrame(in()));  // left for later
  EXPECT_EQ(MaxDifference(SlotPicture(out()), Quarters(8, 8)), 0);
  // Taking the output is what lets the next pass go on; the input that waited is then converted
  // without being put in again.
  mvcam::MarkFrameSlotTaken(out());
  Pass();
  EXPECT_FALSE(mvcam::FrameSlotHasNewFrame(in()));
  EXPECT_EQ(MaxDifference(SlotPicture(out()), Coordinates(8, 8)), 0);
}

// The two slots get different sizes as well as different pictures, so frames sent to the wrong
// output would show.
TEST_F(Conversion, BothInputSlotsGoToTheirOwnOutputs) {
  PutBgr(in(0), Quarters(8, 6));
  PutBgr(in(1), Coordinates(4, 2));
  Pass();
  ASSERT_TRUE(mvcam::FrameSlotHasNewFrame(out(0)));
  ASSERT_TRUE(mvcam::FrameSlotHasNewFrame(out(1)));
  EXPECT_EQ(MaxDifference(SlotPicture(out(0)), Quarters(8, 6)), 0);
  EXPECT_EQ(MaxDifference(SlotPicture(out(1)), Coordinates(4, 2)), 0);
}

TEST_F(Conversion, FrameRateLimitSkipsMjpgFramesThatComeTooSoon) {
  auto jpeg = Jpeg(Quarters(16, 16));
  core.frameRateLimit.store(5);  // one frame per 200 ms
  // Construction counts as the last decode: a frame at once is skipped.
  Put(in(), MEDIASUBTYPE_MJPG, jpeg, 16, 16);
  Pass();
  EXPECT_FALSE(mvcam::FrameSlotHasNewFrame(out()));
  // A frame skipped by the limit is taken all the same; it is not kept for a later pass.
  EXPECT_EQ(in().state.load(), mvcam::kFrameSlotTaken);
  // 20 ms more than the 200 ms interval, so that the next frame is due.
  Sleep(220);
  Put(in(), MEDIASUBTYPE_MJPG, jpeg, 16, 16);
  Pass();
  ASSERT_TRUE(mvcam::FrameSlotHasNewFrame(out()));
  mvcam::MarkFrameSlotTaken(out());
  // Follows directly on a decoded frame, well inside the 200 ms, so the decode above must have
  // restarted the interval.
  Put(in(), MEDIASUBTYPE_MJPG, jpeg, 16, 16);
  Pass();
  EXPECT_FALSE(mvcam::FrameSlotHasNewFrame(out()));
  // YUY2 frames are never limited.
  Put(in(), MEDIASUBTYPE_YUY2, FlatYuy2(16, 16, 128, 128, 128), 16, 16);
  Pass();
  EXPECT_TRUE(mvcam::FrameSlotHasNewFrame(out()));
}

TEST_F(Conversion, WithoutALimitEveryMjpgFrameDecodes) {
  auto jpeg = Jpeg(Quarters(16, 16));
  // Both values lie below 1 and mean no limit. The frames come back to back, so an interval of any
  // real length would drop some of them, beginning with the first after the decoder's
  // construction.
  for (int limit : {-1, 0}) {
    core.frameRateLimit.store(limit);
    for (int i = 0; i < 3; ++i) {
      Put(in(), MEDIASUBTYPE_MJPG, jpeg, 16, 16);
      Pass();
      ASSERT_TRUE(mvcam::FrameSlotHasNewFrame(out()));
      mvcam::MarkFrameSlotTaken(out());
    }
  }
}

}  // namespace

namespace {

using namespace displaytest;

class ReducedConversion : public ::testing::Test {
 protected:
  mvcam::DisplayCore core;
  mvcam::MjpgSlotDecoder decoder;
  mvcam::CompressedFramePool kept;
  void Pass() { mvcam::RunConversionPass(core, decoder, kept); }
  // Sets the margins in the order the core stores them: left, top, right, bottom.
  void Margins(int l, int t, int r, int b) {
    core.margins[0] = l;
    core.margins[1] = t;
    core.margins[2] = r;
    core.margins[3] = b;
  }
};

TEST_F(ReducedConversion, MjpgOfTheMainSlotIsDecodedAsReducedAsTheViewAllows) {
  // Set by hand here, since no window is there to work out the reduction from its view.
  core.viewReduction = 4;
  const cv::Mat picture = Quarters(64, 48);
  const std::vector<uint8_t> jpeg = Jpeg(picture);
  Put(core.input[0], MEDIASUBTYPE_MJPG, jpeg, 64, 48);
  Pass();
  ASSERT_TRUE(mvcam::FrameSlotHasNewFrame(core.output[0]));
  // 64 x 48 reduced by 4 gives 16 x 12. The slot describes the reduced picture, while slotFrame
  // below keeps the full size, the factor and the compressed bytes, from which a reader can still
  // get the whole frame.
  EXPECT_EQ(core.output[0].width, 16);
  EXPECT_EQ(core.output[0].height, 12);
  EXPECT_EQ(core.output[0].length, 16 * 12 * 3);
  EXPECT_EQ(core.slotFrame.width, 64);
  EXPECT_EQ(core.slotFrame.height, 48);
  EXPECT_EQ(core.slotFrame.reduction, 4);
  ASSERT_TRUE(core.slotFrame.compressed);
  EXPECT_EQ(core.slotFrame.compressed->jpeg, jpeg);
  // Flat quarters stay flat: the top left pixel is blue.
  EXPECT_LE(MaxDifference(SlotPicture(core.output[0])(cv::Rect(0, 0, 4, 4)),
                          cv::Mat(4, 4, CV_8UC3, cv::Scalar(255, 0, 0))), 4);
  // The whole frame, decoded from what was kept, is a whole decode's.
  mvcam::DeferredFrame deferred{core.slotFrame.compressed, cv::Rect(0, 0, 64, 48), 0};
  const cv::Mat whole = mvcam::DecodeDeferredFrame(deferred);
  EXPECT_EQ(MaxDifference(whole, mvcam::DecodeJpegFrame(jpeg.data(), static_cast<unsigned long>(jpeg.size()))), 0);

  // The sub-image slot is decoded whole.
  Put(core.input[1], MEDIASUBTYPE_MJPG, jpeg, 64, 48);
  Pass();
  // The view reduction is still 4 here, so the full width shows that it applies to the main slot
  // only.
  EXPECT_EQ(core.output[1].width, 64);
}

TEST_F(ReducedConversion, TheReductionKeepsSidesMarginsAndTheOutlineSearchWhole) {
  struct Case {
    int view;
    cv::Size frame;
    int margins[4];
    bool outlines;
    int expected;
  };
  // With a view of 2, 4 or 8, the result is the largest such factor, not above the view, that
  // divides both sides and the margins: 642 is 2 x 321, which stops at 2, and the odd 641 allows
  // none. Negative margins do not count. The outline search can lower the result further, as in
  // the second row.
  const Case cases[] = {
      {8, {640, 480}, {-1, -1, -1, -1}, false, 8},
      {8, {640, 480}, {-1, -1, -1, -1}, true, 4},   // the search reduces a 640 x 480 frame by 4
      {8, {640, 480}, {4, 8, 0, 0}, false, 4},      // a margin of 4
      {8, {640, 480}, {8, 8, 16, 24}, false, 8},
      {4, {648, 486}, {-1, -1, -1, -1}, false, 2},  // 486 is no multiple of 4
      {8, {642, 480}, {-1, -1, -1, -1}, false, 2},
      {8, {641, 480}, {-1, -1, -1, -1}, false, 1},
      {2, {640, 480}, {-1, -1, -1, -1}, false, 2},
      {1, {640, 480}, {-1, -1, -1, -1}, false, 1},
      {3, {640, 480}, {-1, -1, -1, -1}, false, 1},  // no reduction the decoder has
  };
  for (const Case& c : cases) {
    core.viewReduction = c.view;
    Margins(c.margins[0], c.margins[1], c.margins[2], c.margins[3]);
    core.outlineMode = c.outlines;
    EXPECT_EQ(mvcam::PreviewReduction(core, c.frame.width, c.frame.height), c.expected)
        << c.view << " " << c.frame << " " << c.margins[0];
  }
  // Drawing outlines has to limit the reduction by itself, with the outline mode off: again 4
  // instead of 8.
  core.outlineMode = false;
  core.outlineDrawing = true;
  core.viewReduction = 8;
  Margins(-1, -1, -1, -1);
  EXPECT_EQ(mvcam::PreviewReduction(core, 640, 480), 4);
}

TEST_F(ReducedConversion, OtherFramesOfTheMainSlotSayTheyAreWhole) {
  // The first frame leaves a reduction and compressed data in slotFrame, so the checks at the end
  // prove that the next frame clears them. Stale data would make a reader decode the earlier JPEG
  // in place of the current frame.
  core.viewReduction = 2;
  Put(core.input[0], MEDIASUBTYPE_MJPG, Jpeg(Quarters(64, 48)), 64, 48);
  Pass();
  ASSERT_EQ(core.slotFrame.reduction, 2);
  mvcam::MarkFrameSlotTaken(core.output[0]);
  PutBgr(core.input[0], Quarters(64, 48));
  Pass();
  EXPECT_EQ(core.output[0].width, 64);
  EXPECT_EQ(core.slotFrame.reduction, 1);
  EXPECT_FALSE(core.slotFrame.compressed);
}

TEST(CompressedFramePool, AFrameIsUsedAgainOnceNobodyElseHoldsIt) {
  mvcam::CompressedFramePool pool;
  std::shared_ptr<mvcam::CompressedFrame> first = pool.Take();
  ASSERT_TRUE(first);
  // A plain pointer, to compare identity later without counting as a holder.
  const mvcam::CompressedFrame* address = first.get();
  std::shared_ptr<const mvcam::CompressedFrame> held = first;
  first.reset();
  // The const pointer still holds the first frame, so the pool has to give out another one;
  // reusing it would overwrite bytes that a reader may be decoding.
  std::shared_ptr<mvcam::CompressedFrame> second = pool.Take();
  EXPECT_NE(second.get(), address);
  held.reset();
  second.reset();
  // Both frames are free by now, so this also fixes which one the pool prefers: the earlier.
  EXPECT_EQ(pool.Take().get(), address);
}

}  // namespace
