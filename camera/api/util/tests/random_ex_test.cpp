/*
 * Exercises the exported CRandomEx members with the real clock, so the values cannot be predicted.
 * The tests check ranges, return codes and how much of the output is written instead, mostly over
 * many seeds. Outputs start with a marker, -1 or '#', that shows whether a call touched them.
 */
#include "RandomEx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cctype>
#include <cstring>
#include <cwctype>
#include <set>
#include <string>

namespace {

TEST(RandomEx, IntegerBounds) {
  int r = -1;
  EXPECT_EQ(CRandomEx::MakeRandomIntNumber(5, 5, r, 0), 0);
  EXPECT_EQ(r, 5);
  r = -1;
  EXPECT_EQ(CRandomEx::MakeRandomIntNumber(6, 5, r, 0), 1);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(CRandomEx::MakeRandomIntNumber(-1, 5, r, 0), 1);
  for (int seed = 0; seed < 200; ++seed) {
    // The widest range allowed, whose number of values no longer fits an int.
    ASSERT_EQ(CRandomEx::MakeRandomIntNumber(0, 2147483647, r, seed), 0);
    EXPECT_GE(r, 0);
    EXPECT_LE(r, 32767);  // one draw reaches no further
    ASSERT_EQ(CRandomEx::MakeRandomIntNumber(10, 20, r, seed), 0);
    EXPECT_GE(r, 10);
    EXPECT_LE(r, 20);
  }
}

TEST(RandomEx, DecimalNumbers) {
  for (int seed = 0; seed < 100; ++seed) {
    double d = -1;
    ASSERT_EQ(CRandomEx::MakeRandomDoubleNumber(2, d, 0.5, 0.6, seed), 0);
    // The bounds become 50 and 60 hundredths; the tolerance covers the rounding of binary
    // fractions.
    EXPECT_GE(d, 0.5 - 1e-9);
    EXPECT_LE(d, 0.6 + 1e-9);
    EXPECT_NEAR(d * 100, std::round(d * 100), 1e-6);  // a multiple of 0.01
  }
  double d = 0;
  EXPECT_EQ(CRandomEx::MakeRandomDoubleNumber(11, d, 0.5, 0.6, 0), 1);
  EXPECT_EQ(CRandomEx::MakeRandomDoubleNumber(-1, d, 0.5, 0.6, 0), 1);
  EXPECT_EQ(CRandomEx::MakeRandomDoubleNumber(2, d, 0.6, 0.5, 0), 1);
  EXPECT_EQ(CRandomEx::MakeRandomDoubleNumber(0, d, 0, 3e9, 0), 1);
  // Scaled to -500, which the integer draw refuses.
  EXPECT_EQ(CRandomEx::MakeRandomDoubleNumber(2, d, -5, 1, 0), 1);  // a negative minimum
  EXPECT_EQ(CRandomEx::MakeRandomDoubleNumber(0, d, 3, 3, 0), 0);
  // Equal bounds need no draw, so the exact value can be compared.
  EXPECT_EQ(d, 3.0);
}

TEST(RandomEx, Characters) {
  char c = '#';
  EXPECT_EQ(CRandomEx::MakeRandomChar(static_cast<RANDOM_STRING_TYPE>(0), c, 0), 1);
  EXPECT_EQ(c, '#');
  for (int seed = 0; seed < 50; ++seed) {
    ASSERT_EQ(CRandomEx::MakeRandomChar(RST_DIGITS, c, seed), 0);
    EXPECT_TRUE(c >= '0' && c <= '9') << c;
    ASSERT_EQ(CRandomEx::MakeRandomChar(RST_SYMBOLS, c, seed), 0);
    // In the C locale ispunct accepts exactly the printable ASCII characters that are neither
    // letters, digits nor space. The cast keeps the argument in the range the function is defined
    // for.
    EXPECT_TRUE(std::ispunct(static_cast<unsigned char>(c))) << c;
  }
}

TEST(RandomEx, StringsWithoutRepetitionRunOut) {
  char out[13];
  std::memset(out, '#', sizeof out);
  // Twelve characters are asked of ten digits: the call still succeeds, but stops after ten and
  // leaves the last two places alone.
  ASSERT_EQ(CRandomEx::MakeRandomString(12, RST_DIGITS, out, false), 0);
  std::set<char> seen(out, out + 10);
  // Ten distinct values in ten places mean that each digit came up once.
  EXPECT_EQ(seen.size(), 10u);
  for (char c : seen) EXPECT_TRUE(c >= '0' && c <= '9');
  EXPECT_EQ(out[10], '#');
  EXPECT_EQ(out[11], '#');
  std::memset(out, '#', sizeof out);
  // An empty selection counts as run out from the start, so it succeeds here; with repetition the
  // same selection is an error.
  EXPECT_EQ(CRandomEx::MakeRandomString(5, static_cast<RANDOM_STRING_TYPE>(0), out, false), 0);
  EXPECT_EQ(out[0], '#');
}

TEST(RandomEx, StringsWithRepetitionWriteExactlyTheCount) {
  // Two places more than the count, to catch a terminator or an overrun.
  wchar_t out[34];
  for (auto& c : out) c = L'#';
  ASSERT_EQ(CRandomEx::MakeRandomString(32, RST_LETTERS_AND_DIGITS, out, true), 0);
  for (int i = 0; i < 32; ++i) EXPECT_TRUE(std::iswalnum(out[i])) << i;
  EXPECT_EQ(out[32], L'#');  // no terminator
  EXPECT_EQ(CRandomEx::MakeRandomString(4, static_cast<RANDOM_STRING_TYPE>(0), out, true), 1);
  char one[2] = {'#', '#'};
  EXPECT_EQ(CRandomEx::MakeRandomString(0, RST_DIGITS, one, true), 0);
  EXPECT_EQ(one[0], '#');
}

TEST(RandomEx, PlainExports) {
  EXPECT_EQ(fnRandomEx(), 42);
  EXPECT_EQ(nRandomEx, 0);
  CRandomEx a, b;
  // Uses the exported constructor and assignment, so the test would not link without them.
  a = b;
}

}  // namespace
