// Request and reply reports on the wire, read back from the terminal's
// journal; the hex helpers and the library text.
#include "tdla32_fixture.h"

#include <cstring>

namespace {

using namespace tdla32test;

// Checks the bytes that travel between library and simulated terminal, and the plain text helpers
// that need no terminal. The wire tests make a call through the exported functions, then read the
// request reports back from the terminal's journal and compare them with a frame built by hand. A
// report has 33 bytes: two head bytes, then 31 bytes of the frame. The frame is a 5-byte header,
// the data and one check byte, and it runs on into further reports when it does not fit.
class Frames : public ReaderTest {};

uint8_t Xor(const std::vector<uint8_t>& frame) {
  uint8_t c = 0;
  for (uint8_t b : frame) c ^= b;
  return c;
}

TEST_F(Frames, ShortRequestCarriesItsCheckAfterTheData) {
  EXPECT_EQ(x.PICC_Reader_SetTypeB(handle), 0);
  auto q = Reports(sim[0], '>');
  ASSERT_EQ(q.size(), 1u);
  std::vector<uint8_t> want(33, 0);
  uint8_t head[] = {0x00, 0x02, 0x08, 0x00, 0x02, 0x00, 0x87, 'B'};
  memcpy(want.data(), head, sizeof(head));
  // The check covers the frame from 0x08 to the last data byte but not the two head bytes of the
  // report. Here that gives 0xCF in byte 8.
  want[8] = Xor({0x08, 0x00, 0x02, 0x00, 0x87, 'B'});
  EXPECT_EQ(q[0], want);
}

// APDU requests carry 0x00 0x00 before the APDU, so 23, 24 and 55 APDU
// bytes make 25, 26 and 57 data bytes.
TEST_F(Frames, ChainingAt25And26And57DataBytes) {
  struct Case {
    size_t dataBytes;
    size_t reports;
    size_t checkAt;  // byte of the last report that holds the check
  } cases[] = {{25, 1, 32}, {26, 2, 2}, {57, 3, 2}};
  for (const auto& c : cases) {
    sim[0].ClearJournal();
    std::vector<uint8_t> apdu = Bytes(c.dataBytes - 2);
    unsigned char response[300];
    // The simulated card's answer is as long as the APDU, and the return value adds the two status
    // bytes.
    EXPECT_EQ(x.PICC_Reader_Application(handle, static_cast<int>(apdu.size()), apdu.data(), response),
              static_cast<int>(apdu.size() + 2));
    auto q = Reports(sim[0], '>');
    ASSERT_EQ(q.size(), c.reports) << c.dataBytes;
    std::vector<uint8_t> frame;
    for (size_t i = 0; i < q.size(); ++i) {
      EXPECT_EQ(q[i][0], 0x00);
      // 0x82 marks a report with more to follow, 0x02 the last one.
      EXPECT_EQ(q[i][1], i + 1 == q.size() ? 0x02 : 0x82) << c.dataBytes << " report " << i;
      frame.insert(frame.end(), q[i].begin() + 2, q[i].end());
    }
    // Cuts off the check and the zero padding, leaving header and data. With 26 data bytes these
    // fill 31 bytes, so the check sits alone in byte 2 of the second report.
    frame.resize(5 + c.dataBytes);
    EXPECT_EQ(q.back()[c.checkAt], Xor(frame)) << c.dataBytes;
    for (size_t b = c.checkAt + 1; b < 33; ++b) EXPECT_EQ(q.back()[b], 0) << "unused bytes are 0";
    if (c.dataBytes == 57) {
      // The first report takes the header, the two leading zeros and APDU bytes 0 to 23, so the
      // second starts at APDU byte 24.
      EXPECT_EQ(std::vector<uint8_t>(q[1].begin() + 2, q[1].end()),
                std::vector<uint8_t>(apdu.begin() + 24, apdu.begin() + 55))
          << "the second report holds 31 data bytes";
    }
    EXPECT_TRUE(sim[0].Requests().back().checkOk);
  }
}

TEST_F(Frames, ALongApduAndItsAnswerTakeExactlyTheReportsTheyNeed) {
  sim[0].Edit([](tdla32sim::Script& s) { s.answerLength = 2048; });
  std::vector<uint8_t> apdu = Bytes(2048);
  std::vector<unsigned char> response(4096);
  EXPECT_EQ(x.PICC_Reader_Application(handle, 2048, apdu.data(), response.data()), 2050);
  // 5 header bytes, 2050 data bytes and the check make 2056 bytes; 66 reports hold only 2046.
  EXPECT_EQ(sim[0].RequestReports(), 67u);
  EXPECT_EQ(sim[0].ReplyReports(), 67u);
  EXPECT_EQ(response[0], 1);
  // Answer byte i is i * 7 + 1 cut to eight bits, so a lost or repeated report would show up here
  // as a wrong value.
  EXPECT_EQ(response[2047], static_cast<unsigned char>(2047 * 7 + 1));
  EXPECT_EQ(response[2048], 0x90);
  EXPECT_EQ(response[2049], 0x00);
}

TEST(HexText, HelpersAndLibraryText) {
  ck_test::Library lib(ck_test::BinDir() + "/libTDLA32.so");
  Exports x(lib);
  char text[16];
  unsigned char two[] = {0x0A, 0xFF};
  EXPECT_EQ(x.HexToStr(two, 2, text), 0);
  EXPECT_STREQ(text, "0AFF");
  strcpy(text, "junk");
  // Length 0 must still write the terminator, or the old "junk" would remain.
  x.HexToStr(two, 0, text);
  EXPECT_STREQ(text, "");
  struct Case {
    const char* hex;
    int length;
    std::vector<uint8_t> want;
  } cases[] = {{"0g1F", 4, {0x00, 0x1F}}, {"0g1F", 3, {0x00}}, {"a0B9", 4, {0xA0, 0xB9}}, {"zz", 2, {0x00}}};
  for (const auto& c : cases) {
    unsigned char out[8];
    memset(out, 0xEE, sizeof(out));
    EXPECT_EQ(x.StrToHex(c.hex, c.length, out), 0);
    EXPECT_EQ(std::vector<uint8_t>(out, out + c.want.size()), c.want) << c.hex << "/" << c.length;
    EXPECT_EQ(out[c.want.size()], 0xEE) << "nothing beyond length/2";
  }
  char info[40];
  memset(info, 'x', sizeof(info));
  EXPECT_EQ(x.ICC_Reader_Libinfo(info), 0);
  EXPECT_EQ(strlen(info), 32u);
  EXPECT_STREQ(info, "QX-OS           QX580         V1");
  // The text fills bytes 0 to 31 and its terminator byte 32, so byte 33 must keep the filler.
  EXPECT_EQ(info[33], 'x');
}

}  // namespace
