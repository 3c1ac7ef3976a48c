// The HID exchange: requests cut into feature reports, replies gathered
// from input reports, the first report's wait.
#include "wel32_fixture.h"

#include <chrono>

namespace wel32test {
namespace {

// A 75-character request leaves 11 characters for the second report, so index 11 is the first
// padding byte looked at below.
TEST(Wel32Hid, RequestsAndRepliesSpanReports) {
  Loaded lib;
  auto terminal = std::make_shared<Terminal>();
  PluggedHid plugged(terminal, 0x7003, 64);
  int h = W(dc_init)(100, 0);
  ASSERT_EQ(h, 180);
  // 32 data bytes make a 75-character request: two reports of 64.
  uint8_t data[32] = {};
  uint8_t reply[64];
  int n = 0;
  EXPECT_EQ(W(DC_command)(h, 0x58, data, 32, reply, &n), 0);
  EXPECT_EQ(n, 32);
  auto reports = plugged.device->FeatureReports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(std::string(reports[0].begin(), reports[0].begin() + 3), "D&C");
  EXPECT_EQ(reports[1][11], 0) << "the last report is padded with zeros";
  EXPECT_EQ(W(dc_exit)(h), 0);
}

TEST(Wel32Hid, SmallPayloads) {
  Loaded lib;
  // Sizes around and below the request's own fields make one exchange span very many tiny reports.
  for (size_t payload : {1u, 4u, 5u, 8u}) {
    SCOPED_TRACE(payload);
    auto terminal = std::make_shared<Terminal>();
    PluggedHid plugged(terminal, 0x7003, payload);
    int h = W(dc_init)(100, 0);
    ASSERT_EQ(h, 180);
    unsigned char block[16] = {};
    EXPECT_EQ(W(dc_read)(h, 9, block), 0);
    EXPECT_EQ(block[15], 9);
    // Sixteen hex digits are eight bytes: payloads 1, 4 and 8 divide them evenly and give 0, while
    // 5 leaves a remainder and must give -1.
    EXPECT_EQ(W(dc_setID)(h, "0102030405060708", 16), payload <= 8 && 8 % payload == 0 ? 0 : -1);
    EXPECT_EQ(W(dc_read)(h, 9, block), 0) << "the identity write keeps the terminal in step";
    EXPECT_EQ(W(dc_exit)(h), 0);
  }
}

TEST(Wel32Hid, ALongReplyOverManyReports) {
  Loaded lib;
  auto terminal = std::make_shared<Terminal>();
  // 152 reports carry 1216 characters and the last one only 3, so gathering must stop at the
  // reply's end and not at a full report.
  PluggedHid plugged(terminal, 0x7002, 8);
  int h = W(dc_init)(100, 0);
  ASSERT_EQ(h, 180);
  // 604 bytes of EEPROM: a reply of 1219 characters in 153 reports of 8.
  char text[700] = {};
  EXPECT_EQ(W(DC_GetVerInfo)(h, text), 0);
  EXPECT_STREQ(text, "WEL32-SIM V1.00");
  EXPECT_EQ(W(dc_exit)(h), 0);
}

TEST(Wel32Hid, NoFirstReportWithinEightSeconds) {
  Loaded lib;
  auto terminal = std::make_shared<Terminal>();
  PluggedHid plugged(terminal);
  int h = W(dc_init)(100, 0);
  ASSERT_EQ(h, 180);
  // Silence starts only after dc_init has succeeded, so the wait measured is that of dc_beep
  // alone.
  terminal->Edit([](wel32sim::State&, wel32sim::Faults& f) { f.silent = true; });
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(W(dc_beep)(h, 1), -1);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  // The lower bound allows 100 ms of timer slack, and the upper one would catch a second full
  // wait, which would take about 16 seconds.
  EXPECT_GE(ms, 7900);
  EXPECT_LT(ms, 12000);
  EXPECT_EQ(W(dc_exit)(h), 0);
}

}  // namespace
}  // namespace wel32test
