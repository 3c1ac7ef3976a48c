// YUY2 to BGR: the studio-range values and the length rule.
#include "capture/handoff/yuy2_to_bgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

std::vector<int> Convert(std::vector<BYTE> yuy2, int width, int height) {
  std::vector<BYTE> bgr(static_cast<size_t>(width) * height * 3, 0xEE);
  EXPECT_TRUE(mvcam::ConvertYuy2ToBgr(yuy2.data(), static_cast<long>(yuy2.size()), bgr.data(),
                                      width, height));
  return std::vector<int>(bgr.begin(), bgr.end());
}

TEST(Yuy2ToBgr, StudioRangeBlackWhiteAndClampedRed) {
  EXPECT_EQ(Convert({16, 128, 235, 128}, 2, 1), (std::vector<int>{0, 0, 0, 255, 255, 255}));
  // Y 81, U 90, V 240: pure red once clamped.
  EXPECT_EQ(Convert({81, 90, 81, 240}, 2, 1), (std::vector<int>{0, 0, 255, 0, 0, 255}));
  // Mid grey and a colour whose channels need no clamping.
  EXPECT_EQ(Convert({126, 128, 126, 128}, 2, 1), (std::vector<int>{128, 128, 128, 128, 128, 128}));
  EXPECT_EQ(Convert({145, 54, 145, 34}, 2, 1), (std::vector<int>{1, 255, 0, 1, 255, 0}));
}

TEST(Yuy2ToBgr, RefusesALengthThatIsNotTheFrame) {
  std::vector<BYTE> yuy2(4 * 2 * 2), bgr(4 * 2 * 3);
  EXPECT_FALSE(mvcam::ConvertYuy2ToBgr(yuy2.data(), 15, bgr.data(), 4, 2));
  EXPECT_FALSE(mvcam::ConvertYuy2ToBgr(yuy2.data(), 17, bgr.data(), 4, 2));
  EXPECT_FALSE(mvcam::ConvertYuy2ToBgr(nullptr, 16, bgr.data(), 4, 2));
  EXPECT_FALSE(mvcam::ConvertYuy2ToBgr(yuy2.data(), 16, nullptr, 4, 2));
  EXPECT_TRUE(mvcam::ConvertYuy2ToBgr(yuy2.data(), 16, bgr.data(), 4, 2));
}

// Every combination of Y, U and V, in frames of odd shapes, against the
// formula computed one pixel at a time.
TEST(Yuy2ToBgr, EveryInputMatchesTheFormula) {
  auto clamp = [](int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); };
  const int w = 2 * 256 + 6, h = 129;  // rows that do not fill whole vector steps
  std::vector<BYTE> yuy2(static_cast<size_t>(w) * h * 2);
  for (size_t i = 0; i < yuy2.size() / 4; ++i) {
    yuy2[i * 4] = static_cast<BYTE>(i);              // Y0: every value
    yuy2[i * 4 + 1] = static_cast<BYTE>(i >> 8);     // U: every value
    yuy2[i * 4 + 2] = static_cast<BYTE>(255 - i);    // Y1
    yuy2[i * 4 + 3] = static_cast<BYTE>(i * 7 >> 3); // V: every value, mixed
  }
  std::vector<BYTE> bgr(static_cast<size_t>(w) * h * 3);
  ASSERT_TRUE(mvcam::ConvertYuy2ToBgr(yuy2.data(), static_cast<long>(yuy2.size()), bgr.data(), w, h));
  int mismatches = 0;
  for (size_t i = 0; i < yuy2.size() / 4; ++i) {
    int d = yuy2[i * 4 + 1] - 128, e = yuy2[i * 4 + 3] - 128;
    for (int k = 0; k < 2; ++k) {
      int c = yuy2[i * 4 + 2 * k] - 16;
      const BYTE* px = &bgr[(i * 2 + k) * 3];
      if (px[0] != clamp((298 * c + 516 * d + 128) >> 8) ||
          px[1] != clamp((298 * c - 100 * d - 208 * e + 128) >> 8) ||
          px[2] != clamp((298 * c + 409 * e + 128) >> 8))
        ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0);

  // The 16-byte kernel alone gives the same, on the whole groups it takes.
  std::vector<BYTE> narrow(bgr.size(), 0);
  size_t pairs = yuy2.size() / 4;
  size_t done = mvcam::Yuy2Pairs128(yuy2.data(), narrow.data(), pairs);
  EXPECT_GE(done + 16, pairs);
  EXPECT_TRUE(std::equal(narrow.begin(), narrow.begin() + done * 6, bgr.begin()));
}

}  // namespace
