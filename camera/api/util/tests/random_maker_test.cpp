/*
 * Replaces the clock with functions of known value, so each result can be worked out and compared
 * exactly. Rand repeats the generator separately from the code under test, and later tests build
 * on the draw of 286 that the first one establishes for seed 0 at millisecond 0.
 */
#include "api/util/random_maker.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

int ClockAtZero() { return 0; }
int ClockAt123() { return 123; }
// The maker takes a plain function pointer, which cannot carry state, so the adjustable time has
// to be a global.
int g_ms = 0;
int ClockVariable() { return g_ms; }

// The C runtime's generator, worked out by hand from its definition.
int Rand(uint32_t seed) { return static_cast<int>(((seed * 214013u + 2531011u) >> 16) & 0x7FFF); }

TEST(RandomMaker, DrawFollowsTheThreeSeedings) {
  mvcam::RandomMaker zero(&ClockAtZero), later(&ClockAt123);
  // Seed 0 at millisecond 0: r1 = r2 = 38, then seeded with 76: 286.
  EXPECT_EQ(zero.Draw(0), 286);
  // -5 wraps to a large unsigned seed on both sides.
  for (int seed : {0, 1, 77, -5, 100000}) {
    int expected = Rand(static_cast<uint32_t>(Rand(static_cast<uint32_t>(seed)) + Rand(123)));
    EXPECT_EQ(later.Draw(seed), expected) << seed;
  }
}

TEST(RandomMaker, EqualSeedsInOneMillisecondGiveEqualValues) {
  mvcam::RandomMaker maker(&ClockVariable);
  g_ms = 500;
  int a = 0, b = 0;
  // The range is wider than any draw, so the modulo leaves the draw whole and equal results mean
  // equal draws.
  maker.MakeInt(0, 1000000, a, 42);
  maker.MakeInt(0, 1000000, b, 42);
  EXPECT_EQ(a, b);
  int differing = 0;
  for (g_ms = 0; g_ms < 20; ++g_ms) {
    maker.MakeInt(0, 1000000, b, 42);
    if (b != a) ++differing;
  }
  // Two milliseconds may happen to give the same draw, so not all 20 are required to differ.
  EXPECT_GT(differing, 10);
}

TEST(RandomMaker, ValuesComeFromTheDraw) {
  mvcam::RandomMaker maker(&ClockAtZero);
  int r = 0;
  ASSERT_EQ(maker.MakeInt(10, 20, r, 0), 0);
  // 286 is 26 times 11, so the result is the minimum itself, 10.
  EXPECT_EQ(r, 10 + 286 % 11);
  double d = 0;
  ASSERT_EQ(maker.MakeDouble(2, d, 0.5, 0.6, 0), 0);
  EXPECT_DOUBLE_EQ(d, (50 + 286 % 11) / 100.0);
  char c = 0;
  ASSERT_EQ(maker.MakeChar(4, c, 0), 0);
  EXPECT_EQ(c, '0' + 286 % 10);
}

TEST(RandomMaker, StringSeedsChainFromThePreviousCharacter) {
  mvcam::RandomMaker maker(&ClockAtZero);
  char out[3];
  ASSERT_EQ(maker.MakeString(3, 4, out, true), 0);
  const std::string digits = "0123456789";
  EXPECT_EQ(out[0], digits[maker.Draw(0) % 10]);
  // The first character is '6', code 54, so the second draw has seed 55.
  EXPECT_EQ(out[1], digits[maker.Draw(out[0] + 1) % 10]);
  EXPECT_EQ(out[2], digits[maker.Draw(out[1] + 2) % 10]);
  // Without repetition the picked character leaves the list.
  ASSERT_EQ(maker.MakeString(2, 4, out, false), 0);
  std::string rest = digits;
  EXPECT_EQ(out[0], rest[maker.Draw(0) % 10]);
  rest.erase(rest.find(out[0]), 1);
  // Nine digits are left, and those after the removed one have moved down a place, so both the
  // list and the divisor change.
  EXPECT_EQ(out[1], rest[maker.Draw(out[0] + 1) % 9]);
}

TEST(RandomMaker, CandidateListsInTableOrder) {
  EXPECT_EQ(mvcam::RandomMaker::Candidates(0), "");
  EXPECT_EQ(mvcam::RandomMaker::Candidates(4), "0123456789");
  // 5 is 1 + 4: the capitals come before the digits whatever the order in which the flags are
  // combined.
  EXPECT_EQ(mvcam::RandomMaker::Candidates(5), "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
  std::string symbols = mvcam::RandomMaker::Candidates(8);
  // The 94 characters from '!' to '~' less 62 letters and digits.
  EXPECT_EQ(symbols.size(), 32u);
  EXPECT_EQ(symbols.front(), '!');
  EXPECT_EQ(symbols.back(), '~');
  EXPECT_EQ(mvcam::RandomMaker::Candidates(15).size(), 26u + 26 + 10 + 32);
}

}  // namespace
