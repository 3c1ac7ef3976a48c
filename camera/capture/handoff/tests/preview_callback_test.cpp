// The preview callback: drops while the reader is busy, drops the first
// MJPG frames, and answers COM as the camera expects.
#include "capture/handoff/preview_callback.h"

#include <w32/capture/media_type.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// A waiting frame is not overwritten: new ones are dropped until the reader marks the slot taken.
TEST(PreviewCallback, DropsFramesWhileThePreviousOneWaits) {
  mvcam::FrameSlot slot;
  CSampleGrabberCB cb;
  // YUY2 uses two bytes a pixel, so 2 x 1 makes the 4-byte frames below. It also avoids the MJPG
  // start-up drop.
  cb.SetFormat(2, 1, MEDIASUBTYPE_YUY2);
  cb.ResetDroppedFrames();
  std::vector<BYTE> frames[4] = {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}, {4, 4, 4, 4}};
  cb.BufferCB(0, frames[0].data(), 4);  // no slot bound: dropped
  EXPECT_EQ(slot.state.load(), mvcam::kFrameSlotEmpty);
  cb.SetFrameSlot(&slot);
  for (int i = 0; i < 3; ++i) cb.BufferCB(0, frames[i].data(), 4);
  ASSERT_TRUE(mvcam::FrameSlotHasNewFrame(slot));
  EXPECT_EQ(slot.data[0], 1);  // the first, unaffected by the two dropped
  mvcam::MarkFrameSlotTaken(slot);
  cb.BufferCB(0, frames[3].data(), 4);
  ASSERT_TRUE(mvcam::FrameSlotHasNewFrame(slot));
  EXPECT_EQ(slot.data[0], 4);
  EXPECT_EQ(slot.width, 2);
  EXPECT_EQ(slot.subtype, MEDIASUBTYPE_YUY2);
}

// The drop count belongs to the stream, not to the slot, and starts again with ResetDroppedFrames.
TEST(PreviewCallback, FirstTwoMjpgFramesOfEachSetUpAreDropped) {
  mvcam::FrameSlot slot;
  CSampleGrabberCB cb;
  cb.SetFrameSlot(&slot);
  cb.SetFormat(8, 8, MEDIASUBTYPE_MJPG);
  cb.ResetDroppedFrames();
  // Three bytes are enough, because the callback stores MJPG data without decoding it.
  std::vector<BYTE> frame = {0xFF, 0xD8, 3};
  cb.BufferCB(0, frame.data(), 3);
  cb.BufferCB(0, frame.data(), 3);
  EXPECT_EQ(slot.state.load(), mvcam::kFrameSlotEmpty);
  cb.BufferCB(0, frame.data(), 3);
  EXPECT_TRUE(mvcam::FrameSlotHasNewFrame(slot));
  EXPECT_EQ(slot.length, 3);
  mvcam::MarkFrameSlotTaken(slot);
  cb.ResetDroppedFrames();  // a new set-up counts again
  cb.BufferCB(0, frame.data(), 3);
  cb.BufferCB(0, frame.data(), 3);
  // The slot was marked taken above, so a new frame here could only come from the two buffers that
  // should be dropped.
  EXPECT_FALSE(mvcam::FrameSlotHasNewFrame(slot));
  cb.BufferCB(0, frame.data(), 3);
  EXPECT_TRUE(mvcam::FrameSlotHasNewFrame(slot));
}

TEST(PreviewCallback, ComAnswersOfAnObjectThatIsNotCounted) {
  CSampleGrabberCB cb;
  void* p = nullptr;
  EXPECT_EQ(cb.QueryInterface(IID_ISampleGrabberCB, &p), S_OK);
  EXPECT_EQ(p, static_cast<ISampleGrabberCB*>(&cb));
  EXPECT_EQ(cb.QueryInterface(IID_IUnknown, &p), S_OK);
  // Unknown interfaces get E_NOTIMPL, not the usual E_NOINTERFACE.
  EXPECT_EQ(cb.QueryInterface(IID_ISampleGrabber, &p), E_NOTIMPL);
  EXPECT_EQ(cb.QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  // Fixed answers: the object lives on the stack here, and Release does not delete it.
  EXPECT_EQ(cb.AddRef(), 1u);
  EXPECT_EQ(cb.Release(), 2u);
  EXPECT_EQ(cb.SampleCB(0, nullptr), S_OK);
}

// One writer, one reader, no lock: the reader sees each frame whole. Run
// under ThreadSanitizer this also shows the hand-off race-free.
TEST(PreviewCallback, HandOffBetweenTwoThreadsDeliversWholeFrames) {
  mvcam::FrameSlot slot;
  CSampleGrabberCB cb;
  cb.SetFormat(64, 1, MEDIASUBTYPE_YUY2);
  cb.ResetDroppedFrames();
  cb.SetFrameSlot(&slot);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    std::vector<BYTE> frame(128);
    for (int n = 0; n < 20000; ++n) {
      // Every byte of a frame has the same value, n modulo 256, so a frame with mixed bytes was
      // torn.
      std::fill(frame.begin(), frame.end(), static_cast<BYTE>(n));
      cb.BufferCB(n, frame.data(), static_cast<LONG>(frame.size()));
    }
    done = true;
  });
  int taken = 0, torn = 0;
  // done is read before the slot. Once it is true the writer stores nothing more, so the second
  // check still catches a last frame left waiting.
  while (!done || mvcam::FrameSlotHasNewFrame(slot)) {
    if (!mvcam::FrameSlotHasNewFrame(slot)) {
      std::this_thread::yield();
      continue;
    }
    BYTE first = slot.data[0];
    for (int i = 0; i < slot.length; ++i)
      if (slot.data[i] != first) ++torn;
    ++taken;
    // Only after the bytes are read: from here on the writer may overwrite them.
    mvcam::MarkFrameSlotTaken(slot);
  }
  writer.join();
  // How many frames are dropped depends on thread timing, so only a minimum is certain: the first
  // finds the slot empty and is kept.
  EXPECT_GT(taken, 0);
  EXPECT_EQ(torn, 0);
}

}  // namespace
