// YUY2 to BGR: the studio-range values and the length rule.
#include "capture/handoff/yuy2_to_bgr.h"

#include <gtest/gtest.h>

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

TEST(Yuy2ToBgr, LargeFramesMatchThePairKernelEverywhere) {
  const int w = 640, h = 480;
  std::vector<BYTE> yuy2(static_cast<size_t>(w) * h * 2);
  for (size_t i = 0; i < yuy2.size(); ++i) yuy2[i] = static_cast<BYTE>((i * 7919) >> 3);
  std::vector<BYTE> whole(static_cast<size_t>(w) * h * 3), pairs(whole.size());
  ASSERT_TRUE(mvcam::ConvertYuy2ToBgr(yuy2.data(), static_cast<long>(yuy2.size()), whole.data(), w, h));
  mvcam::Yuy2PairsToBgr(yuy2.data(), pairs.data(), static_cast<size_t>(w) * h / 2);
  EXPECT_EQ(whole, pairs);
}

}  // namespace
