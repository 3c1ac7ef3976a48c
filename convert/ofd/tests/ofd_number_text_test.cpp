/*
 * Holds the fixed four-decimal number writer to the exact bytes that printf gives for "%.4f".
 * Single values are compared twice, as raw text and after trailing zeros are dropped, over known
 * cases, rounding ties, random values and random bit patterns. Lists are then compared with a
 * plain reference built on printf, including the "g" notation for repeated values. The random
 * generators have fixed seeds, so a failure comes back on the next run.
 */
#include "ofd/ofd_number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "ofd/ofd_codecs.h"
#include "ofd_test_util.h"

namespace {

using ofdtest::Str;

// What the writer produced through printf: "%.4f" with the whole text then
// shortened.
std::string PrintfText(float value) {
  // The largest float has 39 digits before the point; with sign, point and four decimals that is
  // 45 characters, well within the buffer.
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%.4f", static_cast<double>(value));
  CCA_String text(buffer);
  text.StripTrailingZeros();
  return Str(text);
}

std::string Fixed(float value) {
  char buffer[kOfdFixedTextMax];
  // The writer returns the length, and the string is built from it, so no terminating zero is
  // needed.
  return std::string(buffer, OFD_WriteFixed4(buffer, value));
}

std::string Printf4(float value) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%.4f", static_cast<double>(value));
  return buffer;
}

void ExpectSameAsPrintf(float value) {
  // The bit pattern goes into the message because different floats can print alike. An ASSERT here
  // leaves only this helper, so the loops of the callers carry on with the next value.
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  ASSERT_EQ(Printf4(value), Fixed(value)) << "bits " << std::hex << bits;
  ASSERT_EQ(PrintfText(value), Str(FormatNumber(value)));
}

TEST(OfdNumberText, KnownTexts) {
  // 0.03125 and 0.09375 lie exactly halfway and go to the even digit: 0.0312 and 0.0938.
  // 123456.78f is stored as 123456.78125, another tie, hence .7812. Large values print the stored
  // float in full, not the decimal that was typed.
  struct Case { float value; const char* text; } cases[] = {
      {0, "0"},           {-0.0f, "0"},        {-0.00001f, "0"},     {-0.00006f, "-0.0001"},
      {1.5f, "1.5"},      {2, "2"},            {100, "100"},         {-10, "-10"},
      {-0.25f, "-0.25"},  {0.35278f, "0.3528"}, {0.03125f, "0.0312"}, {0.09375f, "0.0938"},
      {123456.78f, "123456.7812"}, {1e20f, "100000002004087734272"}};
  for (const auto& c : cases) EXPECT_EQ(c.text, Str(FormatNumber(c.value))) << c.value;
}

TEST(OfdNumberText, NonFiniteAsPrintf) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (float value : {inf, -inf, nan, -nan}) ExpectSameAsPrintf(value);
}

// Exact halves of the fourth decimal round to even, as printf does.
TEST(OfdNumberText, TiesAsPrintf) {
  // Each odd k gives a tie, since k / 32 then has exactly five decimals ending in 5, as in 1/32 =
  // 0.03125. The second loop takes finer steps around 1000, all still exact in a float.
  for (int k = -4096; k <= 4096; ++k) ExpectSameAsPrintf(static_cast<float>(k) / 32.0f);
  for (int k = -512; k <= 512; ++k) ExpectSameAsPrintf(static_cast<float>(k) / 2048.0f + 1000.0f);
}

TEST(OfdNumberText, SweepAsPrintf) {
  std::mt19937 random(42);
  std::uniform_real_distribution<float> page(-2000.0f, 2000.0f);
  std::uniform_real_distribution<float> small(-0.001f, 0.001f);
  for (int i = 0; i < 200000; ++i) {
    ExpectSameAsPrintf(page(random));
    ExpectSameAsPrintf(small(random));
  }
  // Every exponent, both signs, random mantissas.
  std::uniform_int_distribution<uint32_t> bits(0, 0xFFFFFFFFu);
  for (int i = 0; i < 200000; ++i) {
    // Raw bits can also give infinities, NaNs and subnormals, which the two ranges above do not
    // produce.
    const uint32_t b = bits(random);
    float value;
    std::memcpy(&value, &b, sizeof value);
    ExpectSameAsPrintf(value);
  }
  for (float value : {std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
                      std::numeric_limits<float>::denorm_min(), 99999999999999.99f, 1e14f, -1e14f})
    ExpectSameAsPrintf(value);
}

TEST(OfdNumberText, ListsOfWordsAndNumbers) {
  EXPECT_EQ("", Str(COFD_NumberText().ToString()));
  // Spaces go only between items, so an empty list gives empty text. A trailing space has to be
  // asked for with EndWithSpace.
  EXPECT_EQ("g 3 1.5 -2 7", Str(COFD_NumberText().Word("g").Int(3).Number(1.5f).Number(-2).Int(7).ToString()));
  COFD_NumberText path;
  path.Word("M").Number(0.5f).Number(-0.0f).Word("C");
  path.EndWithSpace();
  EXPECT_EQ("M 0.5 0 C ", Str(path.ToString()));
}

// The list texts built through printf and shortened as a whole, as the
// writer did before: the same bytes for random lists with repeats, signed
// zeros and values that print alike.
std::string PrintfList(const std::vector<float>& values, bool runs) {
  std::string out;
  for (size_t i = 0; i < values.size();) {
    const std::string text = Printf4(values[i]);
    // j runs to the first value whose printed text differs, so j - i is the length of the run
    // starting at i. The values themselves are not compared.
    size_t j = i + 1;
    while (runs && j < values.size() && Printf4(values[j]) == text) ++j;
    if (!out.empty()) out += ' ';
    if (j - i >= 2) out += "g " + std::to_string(j - i) + ' ';
    out += text;
    i = j;
  }
  CCA_String whole(out.c_str());
  whole.StripTrailingZeros();
  return Str(whole);
}

TEST(OfdNumberText, ListsAsPrintf) {
  std::mt19937 random(7);
  // 1.5 and 1.50001 both print as 1.5000 and so form a run together, while -0.00001 prints as
  // -0.0000 and stays apart from 0.00004.
  const float pool[] = {0, -0.0f, -0.00001f, 0.00004f, 1.5f, 1.50001f, 2, -3.25f, 5.7273f, 100, 1e20f};
  // Both ends of the distribution are included, hence the - 1. The length below may be 0, which
  // covers the empty list.
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof pool / sizeof pool[0]) - 1);
  std::uniform_int_distribution<int> length(0, 12);
  for (int round = 0; round < 2000; ++round) {
    std::vector<float> values(static_cast<size_t>(length(random)));
    CCA_ArrayTemplate<float> array;
    for (float& v : values) {
      v = pool[pick(random)];
      array.Add(v);
    }
    for (bool runs : {false, true}) ASSERT_EQ(PrintfList(values, runs), Str(FormatFloatArray(array, runs))) << runs;
  }
}

// Run groups compare the unshortened texts: -0.0000 and 0.0000 are two.
TEST(OfdNumberText, RunsKeepSignedZerosApart) {
  CCA_ArrayTemplate<float> values;
  for (float v : {-0.00001f, 0.0f, 0.0f, 1.25f, 1.25f, 1.25f, 2.0f}) values.Add(v);
  // The unshortened texts are -0.0000, twice 0.0000, three times 1.2500 and 2.0000. The first zero
  // therefore stands alone before "g 2 0", although both are shortened to 0.
  EXPECT_EQ("0 g 2 0 g 3 1.25 2", Str(FormatFloatArray(values, true)));
  EXPECT_EQ("0 0 0 1.25 1.25 1.25 2", Str(FormatFloatArray(values, false)));
}

}  // namespace
