// The frame function and the preview fetch in-process, frames handed in as
// the capture library hands them (a buffer that is gone after the call),
// with the YuCapture stand-in turning them.
#include "capture_adapter.h"

#include <ck_test/test_env.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using vistrel_capture::CaptureAdapter;

constexpr int kWidth = 4, kHeight = 2;

// A bottom-up frame whose pixel (x, row) holds x + 10 * row in every byte.
std::vector<uint8_t> NumberedFrame(int width, int height, int base = 0) {
  std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 3);
  for (int row = 0; row < height; ++row)
    for (int x = 0; x < width; ++x)
      for (int b = 0; b < 3; ++b) frame[(static_cast<size_t>(row) * width + x) * 3 + b] = static_cast<uint8_t>(base + x + 10 * row);
  return frame;
}

// Hands the frame in from a buffer that is freed right after the call.
void Deliver(CaptureAdapter* adapter, const std::vector<uint8_t>& pixels, int width, int height) {
  auto buffer = std::make_unique<uint8_t[]>(pixels.size());
  std::copy(pixels.begin(), pixels.end(), buffer.get());
  EXPECT_EQ(adapter->OnFrame(buffer.get(), width, height, static_cast<int>(pixels.size())), 1);
}

class FrameFunction : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(library_.Load(ck_test::BinDir() + "/camera3/libYuCapture.so")); }
  std::vector<uint8_t> Fetch(int expected = 1) {
    std::vector<uint8_t> out(static_cast<size_t>(adapter_.GetSize()));
    EXPECT_EQ(adapter_.GetPreviewImage(out.empty() ? nullptr : out.data(), 0), expected);
    return out;
  }

  adapters::VendorLibrary library_;
  CaptureAdapter adapter_{&library_};
};

TEST_F(FrameFunction, NoFrameNoSizes) {
  EXPECT_EQ(adapter_.GetSize(), 0);
  EXPECT_EQ(adapter_.GetWidth(), 0);
  EXPECT_EQ(adapter_.GetHeight(), 0);
  uint8_t byte = 0;
  EXPECT_EQ(adapter_.GetPreviewImage(&byte, 0), 0);
}

TEST_F(FrameFunction, UnturnedFrameCanBeFetchedAgain) {
  std::vector<uint8_t> frame = NumberedFrame(kWidth, kHeight);
  Deliver(&adapter_, frame, kWidth, kHeight);
  EXPECT_EQ(adapter_.GetWidth(), kWidth);
  EXPECT_EQ(adapter_.GetHeight(), kHeight);
  EXPECT_EQ(Fetch(), frame);
  EXPECT_EQ(Fetch(), frame);
}

TEST_F(FrameFunction, TurnedFramesAreDeliveredOnce) {
  const struct {
    int degrees;
    int width, height;
    int cornerX, cornerRow;  // where the frame's pixel (0, 0) lands
  } cases[] = {{90, kHeight, kWidth, 0, kWidth - 1}, {180, kWidth, kHeight, kWidth - 1, kHeight - 1},
               {270, kHeight, kWidth, kHeight - 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.degrees);
    adapter_.SetRotate(c.degrees);
    Deliver(&adapter_, NumberedFrame(kWidth, kHeight), kWidth, kHeight);
    ASSERT_EQ(adapter_.GetWidth(), c.width);
    ASSERT_EQ(adapter_.GetHeight(), c.height);
    std::vector<uint8_t> turned = Fetch();
    ASSERT_EQ(turned.size(), static_cast<size_t>(kWidth * kHeight * 3));
    EXPECT_EQ(turned[(static_cast<size_t>(c.cornerRow) * c.width + c.cornerX) * 3], 0);
    Fetch(0);
  }
}

// A preview tick sizes its buffer with the size, fetches, then asks for
// the width and height to paint what it fetched: a turned frame's still
// answer, and the size stays width x height x 3, so the next tick's buffer
// fits the next turned frame and its painted rectangle is kept.
TEST_F(FrameFunction, ATurnedFrameKeepsItsSizesForThePaintAfterItsFetch) {
  adapter_.SetRotate(90);
  Deliver(&adapter_, NumberedFrame(kWidth, kHeight), kWidth, kHeight);
  std::vector<uint8_t> turned = Fetch();
  EXPECT_EQ(static_cast<int>(turned.size()), kWidth * kHeight * 3);
  EXPECT_EQ(adapter_.GetWidth(), kHeight);
  EXPECT_EQ(adapter_.GetHeight(), kWidth);
  EXPECT_EQ(adapter_.GetSize(), adapter_.GetWidth() * adapter_.GetHeight() * 3);
  // Still delivered once.
  Fetch(0);
  EXPECT_EQ(adapter_.GetWidth(), kHeight);
  // The next frame is delivered, once, at the same sizes.
  Deliver(&adapter_, NumberedFrame(kWidth, kHeight, 100), kWidth, kHeight);
  EXPECT_EQ(Fetch().size(), turned.size());
  Fetch(0);
  // A change of rotation forgets them, and so do a close and an open.
  adapter_.SetRotate(180);
  EXPECT_EQ(adapter_.GetWidth(), 0);
  EXPECT_EQ(adapter_.GetHeight(), 0);
  EXPECT_EQ(adapter_.GetSize(), 0);
  Deliver(&adapter_, NumberedFrame(kWidth, kHeight), kWidth, kHeight);
  Fetch();
  adapter_.CloseCamera();
  EXPECT_EQ(adapter_.GetSize(), 0);
  EXPECT_EQ(adapter_.GetWidth(), 0);
}

TEST_F(FrameFunction, UnfetchedTurnedFrameIsReplaced) {
  adapter_.SetRotate(90);
  Deliver(&adapter_, NumberedFrame(kWidth, kHeight, 0), kWidth, kHeight);
  Deliver(&adapter_, NumberedFrame(kWidth, kHeight, 100), kWidth, kHeight);
  std::vector<uint8_t> turned = Fetch();
  // Only the second frame is delivered; the first was released (the
  // address sanitizer reports it otherwise).
  EXPECT_EQ(*std::min_element(turned.begin(), turned.end()), 100);
  Fetch(0);
}

TEST_F(FrameFunction, RotationForgetsTheCurrentFrame) {
  Deliver(&adapter_, NumberedFrame(kWidth, kHeight), kWidth, kHeight);
  adapter_.SetRotate(90);
  EXPECT_EQ(adapter_.GetSize(), 0);
  adapter_.SetRotate(0);
  Deliver(&adapter_, NumberedFrame(kWidth, kHeight), kWidth, kHeight);
  EXPECT_EQ(adapter_.GetWidth(), kWidth);
}

TEST_F(FrameFunction, TurnedFrameWithoutTheTurnEntryIsDropped) {
  adapters::VendorLibrary none;
  CaptureAdapter adapter(&none);
  adapter.SetRotate(90);
  Deliver(&adapter, NumberedFrame(kWidth, kHeight), kWidth, kHeight);
  EXPECT_EQ(adapter.GetSize(), 0);
}

// Fetches while frames stream in: every fetched frame is one whole frame.
TEST_F(FrameFunction, FramesStayWholeWhileStreaming) {
  constexpr int kW = 64, kH = 48;
  std::atomic<bool> stop{false};
  std::thread stream([&] {
    for (int n = 0; !stop; ++n) {
      std::vector<uint8_t> frame(static_cast<size_t>(kW) * kH * 3, static_cast<uint8_t>(n % 250 + 1));
      Deliver(&adapter_, frame, kW, kH);
    }
  });
  std::vector<uint8_t> out(static_cast<size_t>(kW) * kH * 3);
  int fetched = 0;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < end || fetched == 0) {
    if (adapter_.GetPreviewImage(out.data(), 0) != 1) continue;
    ++fetched;
    ASSERT_TRUE(std::all_of(out.begin(), out.end(), [&](uint8_t b) { return b == out[0]; })) << "torn frame";
  }
  stop = true;
  stream.join();
  EXPECT_GT(fetched, 0);
}

}  // namespace
