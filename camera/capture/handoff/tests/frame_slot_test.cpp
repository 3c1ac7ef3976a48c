// The hand-off record: growth, lengths, and the state word.
#include "capture/handoff/frame_slot.h"

#include <w32/capture/media_type.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using mvcam::FrameSlot;

TEST(FrameSlot, StartsEmptyAndGrowsOnlyForLongerFrames) {
  FrameSlot slot;
  mvcam::InitFrameSlot(slot);
  EXPECT_EQ(slot.state.load(), mvcam::kFrameSlotEmpty);
  EXPECT_TRUE(mvcam::FrameSlotAcceptsFrame(slot));
  EXPECT_EQ(slot.data, nullptr);

  std::vector<BYTE> longFrame(100, 7), shortFrame(40, 9);
  ASSERT_TRUE(mvcam::FillFrameSlot(100, &slot, MEDIASUBTYPE_MJPG, longFrame.data(), 8, 6));
  EXPECT_EQ(slot.capacity, 100);
  EXPECT_EQ(slot.length, 100);
  EXPECT_TRUE(mvcam::FrameSlotHasNewFrame(slot));
  EXPECT_FALSE(mvcam::FrameSlotAcceptsFrame(slot));
  const BYTE* buffer = slot.data.get();
  mvcam::MarkFrameSlotTaken(slot);

  // A shorter frame keeps the buffer; the slot describes the latest frame.
  ASSERT_TRUE(mvcam::FillFrameSlot(40, &slot, MEDIASUBTYPE_YUY2, shortFrame.data(), 5, 4));
  EXPECT_EQ(slot.data.get(), buffer);
  EXPECT_EQ(slot.capacity, 100);
  EXPECT_EQ(slot.length, 40);
  EXPECT_EQ(slot.width, 5);
  EXPECT_EQ(slot.height, 4);
  EXPECT_EQ(slot.subtype, MEDIASUBTYPE_YUY2);
  EXPECT_EQ(slot.data[39], 9);
  EXPECT_EQ(slot.data[40], 7);  // the tail of the longer frame is still there...
  // ...and lies beyond the current frame's length, which readers go by.

  mvcam::FreeFrameSlot(slot);
  EXPECT_EQ(slot.data, nullptr);
}

}  // namespace
