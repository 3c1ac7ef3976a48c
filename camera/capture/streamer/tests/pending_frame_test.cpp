// The single-frame hand-off between the streamer's two threads.
#include "capture/streamer/pending_frame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

using mvcam::streamer::PendingFrame;

// The slot holds one frame: the oldest one stays and a later offer is refused until a take empties
// it.
TEST(PendingFrame, AFrameThatComesWhileOneWaitsIsDropped) {
  PendingFrame pending;
  const uint8_t first[] = {1, 2, 3};
  const uint8_t second[] = {9, 9};
  EXPECT_TRUE(pending.empty());
  // A zero length and a null pointer are both refused without filling the slot, otherwise the
  // valid offer that follows would fail.
  EXPECT_FALSE(pending.Offer(first, 0));
  EXPECT_FALSE(pending.Offer(nullptr, 3));
  ASSERT_TRUE(pending.Offer(first, sizeof first));
  EXPECT_FALSE(pending.Offer(second, sizeof second));
  std::string taken;
  EXPECT_TRUE(pending.Take([&](const uint8_t* d, size_t n) { taken.assign(d, d + n); }));
  EXPECT_EQ(taken, std::string("\1\2\3"));
  EXPECT_TRUE(pending.empty());
  EXPECT_FALSE(pending.Take([&](const uint8_t*, size_t) { taken = "again"; }));
  EXPECT_TRUE(pending.Offer(second, sizeof second));
}

TEST(PendingFrame, TwoThreadsSeeWholeFramesOnly) {
  PendingFrame pending;
  std::atomic<bool> done{false};
  int offered = 0, taken = 0, torn = 0;
  std::thread taker([&] {
    // Testing for an empty slot as well as done lets the last accepted frame be taken, or taken
    // could end one below offered.
    while (!done || !pending.empty()) {
      pending.Take([&](const uint8_t* d, size_t n) {
        ++taken;
        // A frame is 64 copies of one byte, so any byte unlike the first shows two frames mixed.
        for (size_t i = 0; i < n; ++i)
          if (d[i] != d[0]) ++torn;
      });
    }
  });
  for (int i = 0; i < 20000; ++i) {
    uint8_t frame[64];
    std::fill(std::begin(frame), std::end(frame), static_cast<uint8_t>(i));
    if (pending.Offer(frame, sizeof frame)) ++offered;
  }
  done = true;
  taker.join();
  EXPECT_EQ(taken, offered);
  EXPECT_EQ(torn, 0);
}

}  // namespace
