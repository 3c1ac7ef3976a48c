// Request frames built in memory, including the three irregular requests.
#include "frames.h"

#include <gtest/gtest.h>

namespace {

using namespace tdla32;

// All three irregular requests carry one data byte, yet the length at byte 4 is 2 for 0x73 and 1
// for the others. The check follows the data and is an XOR.
TEST(RequestFrames, TheBeepExampleAndTheIrregularForms) {
  auto beep = BuildRequest(0xB2, std::vector<uint8_t>{0x05}.data(), 1);
  ASSERT_EQ(beep.size(), 1u);
  EXPECT_EQ(beep[0][7], 0x05);
  EXPECT_EQ(beep[0][8], 0xB8 ^ 0x05);
  struct Case {
    uint8_t command, data, length, check;
  } cases[] = {{0x73, 0x01, 2, 0x7B ^ 0x01}, {0x77, 0x02, 1, 0x7C ^ 0x02}, {0x4F, 0x03, 1, 0x08 ^ 0x01 ^ 0x4F ^ 0x03}};
  for (const auto& c : cases) {
    Report r = BuildIrregularRequest(c.command, c.data);
    EXPECT_EQ(r[1], 0x02);
    EXPECT_EQ(r[4], c.length) << int(c.command);
    EXPECT_EQ(r[8], c.check) << int(c.command);
  }
}

// The first report holds 27 bytes and each further one 31: 58 still needs one continuation, 59
// needs two, and 2052 leaves 2025, which takes 66.
TEST(RequestFrames, ContinuationCounts) {
  struct Case {
    size_t total, count;
  } cases[] = {{0, 0}, {27, 0}, {28, 1}, {58, 1}, {59, 2}, {2052, 66}};
  for (const auto& c : cases) EXPECT_EQ(ContinuationCount(c.total), c.count) << c.total;
  EXPECT_EQ(BuildRequest(0x86, nullptr, 0).size(), 1u);
}

}  // namespace
