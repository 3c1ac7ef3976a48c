// MJPG frames and JPEG stills: decoding from exactly the frame's bytes.
#include "capture/handoff/frame_slot.h"
#include "capture/handoff/jpeg_decoder.h"
#include "jpeg_test_util.h"

#include <w32/capture/media_type.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using handofftest::Jpeg;

// Checks the reported size, the colour order and the refusals with an output buffer of exactly 40
// x 30 x 3 bytes.
TEST(DecodeMjpgFrame, DecodesIntoTheCallersBufferWithItsSize) {
  std::vector<BYTE> jpeg = Jpeg(40, 30, cv::Scalar(255, 0, 0));
  std::vector<BYTE> out(40 * 30 * 3);
  int w = 0, h = 0, step = 0;
  ASSERT_TRUE(mvcam::DecodeMjpgFrame(jpeg.data(), static_cast<long>(jpeg.size()), out.data(), &w,
                                     &h, &step));
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 30);
  EXPECT_EQ(step, 120);
  // JPEG is lossy, so the flat blue is checked within a margin rather than for exact values.
  EXPECT_GT(out[0], 240);  // blue
  EXPECT_LT(out[2], 15);
  EXPECT_FALSE(mvcam::DecodeMjpgFrame(nullptr, 10, out.data(), &w, &h, &step));
  EXPECT_FALSE(mvcam::DecodeMjpgFrame(jpeg.data(), static_cast<long>(jpeg.size()), nullptr, &w, &h,
                                      &step));
  // These bytes lack the FF D8 that starts a JPEG, so the decoder returns an empty picture and the
  // call fails.
  std::vector<BYTE> junk(100, 0x55);
  EXPECT_FALSE(mvcam::DecodeMjpgFrame(junk.data(), 100, out.data(), &w, &h, &step));
}

TEST(DecodeMjpgFrame, ShorterFrameAfterALongerOneIsReadAsItself) {
  mvcam::FrameSlot slot;
  std::vector<BYTE> large = Jpeg(64, 48, cv::Scalar(0, 0, 255));
  std::vector<BYTE> small = Jpeg(16, 8, cv::Scalar(0, 255, 0));
  // Without this the second frame would leave no old bytes behind it, and the test would prove
  // nothing.
  ASSERT_GT(large.size(), small.size());
  mvcam::FillFrameSlot(static_cast<int32_t>(large.size()), &slot, MEDIASUBTYPE_MJPG, large.data(),
                       64, 48);
  mvcam::MarkFrameSlotTaken(slot);
  mvcam::FillFrameSlot(static_cast<int32_t>(small.size()), &slot, MEDIASUBTYPE_MJPG, small.data(),
                       16, 8);
  // The slot says how long the frame is; the bytes after it are the old frame's.
  ASSERT_EQ(slot.length, static_cast<int32_t>(small.size()));
  // Room for the larger frame, though only 16 x 8 pixels are written.
  std::vector<BYTE> out(64 * 48 * 3);
  int w = 0, h = 0, step = 0;
  ASSERT_TRUE(mvcam::DecodeMjpgFrame(slot.data.get(), slot.length, out.data(), &w, &h, &step));
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 8);
  EXPECT_GT(out[1], 240);  // green
}

}  // namespace
