// Memory cards, the stripe and the terminal's services.
#include "wel32_fixture.h"

#include <cstring>
#include <functional>
#include <thread>

namespace wel32test {
namespace {

using Wel32Memory = UsbTest;
using Wel32Service = UsbTest;

// Neighbouring bytes differ by 7 and the sequence repeats only after 256 bytes. Parts of 200 or
// 1000 bytes are no multiple of that, so a part written at the wrong offset does not match on
// read-back.
Bytes Pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
  return b;
}

// The card ends at 1024. A start outside it gives -144, and a valid start whose length is zero or
// runs past the end gives -143: 1000 + 24 just fits, 1000 + 25 does not.
TEST_F(Wel32Memory, Sle4428RangesAndPartedWrites) {
  unsigned char buffer[2048];
  struct Range {
    short address, length;
    int result;
  } ranges[] = {{1000, 24, 0}, {1000, 25, -143}, {1024, 1, -144}, {-1, 1, -144}, {0, 0, -143}};
  for (const Range& r : ranges)
    EXPECT_EQ(W(dc_read_4428)(handle, r.address, r.length, buffer), r.result) << r.address << "+" << r.length;

  Bytes data = Pattern(1024, 3);
  terminal->ClearJournal();
  ASSERT_EQ(W(dc_write_4428)(handle, 0, 1024, data.data()), 0);
  auto sent = SentCommands(*terminal);
  // 1024 bytes go out as 1000 and 24, followed by one read of the whole range. Each command opens
  // with nine bytes: address and length, four bytes each with the high byte first, then a
  // protection flag. So 1009 is 9 + 1000, and 3, 0xE8 is 1000 as the first length and the second
  // address.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].command, 0x94);
  EXPECT_EQ(sent[0].data.size(), 1009u);
  EXPECT_EQ(Bytes(sent[0].data.begin(), sent[0].data.begin() + 9), B({0, 0, 0, 0, 0, 0, 3, 0xE8, 0}));
  EXPECT_EQ(sent[1].data.size(), 33u);
  EXPECT_EQ(Bytes(sent[1].data.begin(), sent[1].data.begin() + 9), B({0, 0, 3, 0xE8, 0, 0, 0, 24, 0}));
  EXPECT_EQ(sent[2].command, 0x93) << "read back";
  EXPECT_EQ(sent[2].data, B({0, 0, 0, 0, 0, 0, 4, 0, 0}));

  // A protected byte keeps its value: the read-back differs.
  terminal->Edit([](wel32sim::State& s, wel32sim::Faults&) { s.sle4428Protected[10] = 1; });
  // The buffer still holds whatever the range reads left in it, so the expectation is worked out
  // here: writing the value already stored passes even on a protected byte.
  EXPECT_EQ(W(dc_write_4428)(handle, 10, 1, buffer), buffer[0] == data[10] ? 0 : -1);
  // One more than the stored value is certain to differ, so this write must fail on read-back.
  unsigned char other = static_cast<unsigned char>(data[10] + 1);
  EXPECT_EQ(W(dc_write_4428)(handle, 10, 1, &other), -1);

  terminal->ClearJournal();
  // With protection the parts are smaller: 450 bytes go as 200, 200 and 50. The range starts at
  // 100, clear of the byte protected above, which could otherwise spoil the comparison.
  ASSERT_EQ(W(dc_writewithprotection)(handle, 100, 450, data.data()), 0);
  sent = SentCommands(*terminal);
  ASSERT_EQ(sent.size(), 4u) << "parts of 200, then the read-back";
  EXPECT_EQ(sent[2].data.size(), 9u + 50);
  EXPECT_EQ(sent[0].data[8], 1);
  // Reading with protection returns two bytes for each one asked, so 450 bytes need a buffer of
  // 900.
  unsigned char both[900];
  ASSERT_EQ(W(dc_readwithprotection)(handle, 100, 450, both), 0);
  EXPECT_EQ(std::memcmp(both, data.data(), 450), 0);
  EXPECT_EQ(both[450], 1) << "protection bytes follow the data";
}

// The order matters: a wrong code takes the counter from 8 to 7, the right one is then accepted,
// and only after that is the code changed. The last check gives the new code as hex digits, so
// "1234" must mean 0x12, 0x34.
TEST_F(Wel32Memory, Sle4428CodesAndCounter) {
  unsigned char code[2] = {0xFF, 0xFF}, fresh[2] = {0x12, 0x34}, wrong[2] = {0, 0};
  EXPECT_EQ(W(dc_check_4428)(handle), 0);
  EXPECT_EQ(W(dc_readcount_sle4428)(handle), 8);
  EXPECT_EQ(W(dc_checkpass_sle4428)(handle, wrong), -1);
  EXPECT_EQ(W(dc_readcount_sle4428)(handle), 7);
  EXPECT_EQ(W(dc_checkpass_sle4428)(handle, code), 0);
  EXPECT_EQ(W(dc_changepass_sle4428)(handle, fresh), 0);
  EXPECT_EQ(W(dc_checkpass_4428hex)(handle, (char*)"1234"), 0);
}

TEST_F(Wel32Memory, Sle4442WritesCodesAndRefusals) {
  unsigned char code[3] = {0xFF, 0xFF, 0xFF};
  EXPECT_EQ(W(dc_check_4442)(handle), 0);
  EXPECT_EQ(W(dc_readcount_sle4442)(handle), 3);
  // The counter is set to three remaining tries, and the same write is then made twice: refused
  // before the code is presented, accepted after it.
  terminal->Edit([](wel32sim::State& s, wel32sim::Faults&) { s.sle4442Counter = 0x07; });
  Bytes data = Pattern(40, 9);
  EXPECT_EQ(W(dc_write_4442)(handle, 64, 40, data.data()), -1) << "not verified: the terminal refuses";
  EXPECT_EQ(W(dc_checkpass_sle4442)(handle, code), 0);
  EXPECT_EQ(W(dc_write_4442)(handle, 64, 40, data.data()), 0);
  // A write-protected byte differs on read-back.
  terminal->Edit([](wel32sim::State& s, wel32sim::Faults&) { s.sle4442Protected[20] = 1; });
  // The range 16 to 23 covers protected byte 20. Here a read-back difference has its own result,
  // -129, where the SLE4428 calls give -1.
  EXPECT_EQ(W(dc_write_4442)(handle, 16, 8, data.data()), -129);

  terminal->ClearJournal();
  std::vector<unsigned char> big(300);
  // The card holds 256 bytes, and all three calls reach 257: by length alone, as 200 + 57 and as
  // 255 + 2. The buffer is larger than that, so it is the card's range that refuses them.
  EXPECT_EQ(W(dc_write_4442)(handle, 0, 257, big.data()), -1);
  EXPECT_EQ(W(dc_write_4442)(handle, 200, 57, big.data()), -1);
  EXPECT_EQ(W(dc_read_4442)(handle, 255, 2, big.data()), -1);
  EXPECT_TRUE(SentCommands(*terminal).empty()) << "refused before sending";

  unsigned char read[3] = {};
  EXPECT_EQ(W(dc_readpass_sle4442)(handle, read), 0);
  EXPECT_EQ(read[0], 0xFF);
  unsigned char fresh[3] = {1, 2, 3};
  EXPECT_EQ(W(dc_changepass_sle4442)(handle, fresh), 0);
  char text[8] = {};
  // The hex form reads back the code changed just above: three bytes become six digits and a
  // terminator, which fit in the eight characters.
  EXPECT_EQ(W(dc_readpass_4442hex)(handle, text), 0);
  EXPECT_STREQ(text, "010203");
  terminal->Edit([](wel32sim::State& s, wel32sim::Faults&) { s.sle4442Counter = 0x07; });
  // 0x07 has three bits set and is reported as 3 tries: the result is a count, not the raw counter
  // byte.
  EXPECT_EQ(W(dc_readcount_sle4442)(handle), 3);
}

// 2500 bytes are cut into 1000, 1000 and 500, and the read-back is cut the same way. The head has
// eight bytes and no flag: the third part starts at 100 + 2000 = 2100, or 0x0834, with length 500,
// or 0x01F4.
TEST_F(Wel32Memory, Eeprom24InParts) {
  Bytes data = Pattern(2500, 1);
  terminal->ClearJournal();
  ASSERT_EQ(W(dc_write64)(handle, 100, 2500, data.data()), 0);
  auto sent = SentCommands(*terminal);
  ASSERT_EQ(sent.size(), 6u) << "three writes, three reads";
  EXPECT_EQ(sent[2].data.size(), 8u + 500);
  EXPECT_EQ(Bytes(sent[2].data.begin(), sent[2].data.begin() + 8), B({0, 0, 0x08, 0x34, 0, 0, 0x01, 0xF4}));
  EXPECT_EQ(sent[5].command, 0x85);
  std::vector<unsigned char> back(2500);
  ASSERT_EQ(W(dc_read24)(handle, 100, 2500, back.data()), 0);
  EXPECT_EQ(Bytes(back.begin(), back.end()), data);
  // The same two results as for the SLE4428, with the end at 8192: a start inside that runs over
  // gives -143, a start at the end gives -144.
  EXPECT_EQ(W(dc_read64)(handle, 8191, 2, back.data()), -143);
  EXPECT_EQ(W(dc_read64)(handle, 8192, 1, back.data()), -144);
  EXPECT_EQ(W(dc_write64)(0, 0, 1, back.data()), -39);
  EXPECT_EQ(W(dc_write24_hex)(handle, 0, 2, (char*)"A1B2"), 0);
  EXPECT_EQ(W(dc_check_24c16)(handle), 0);
}

// dc_down takes only the handle, so the type given to dc_inittype has to be remembered for it.
// Types 12 and 99 send nothing at first and still return 0, yet each has its own command on the
// way down.
TEST_F(Wel32Memory, CardTypeDecidesInitAndDown) {
  struct Case {
    unsigned char type;
    int initCommand;  // -1: nothing
    uint8_t downCommand;
  } cases[] = {{4, 0x90, 0x92}, {16, 0xA0, 0xA2}, {64, 0x80, 0x82}, {192, 0x80, 0x82}, {12, -1, 0x34}, {99, -1, 0x31}};
  for (const Case& c : cases) {
    terminal->ClearJournal();
    EXPECT_EQ(W(dc_inittype)(handle, c.type), 0);
    auto sent = SentCommands(*terminal);
    if (c.initCommand < 0) {
      EXPECT_TRUE(sent.empty());
    } else {
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0].command, c.initCommand);
    }
    terminal->ClearJournal();
    W(dc_down)(handle);
    sent = SentCommands(*terminal);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, c.downCommand) << int(c.type);
  }
  terminal->Edit([](wel32sim::State&, wel32sim::Faults& f) { f.refuse[0xA0] = 0x01; });
  EXPECT_EQ(W(dc_inittype)(handle, 16), 0) << "its command's result is ignored";
}

TEST_F(Wel32Service, ClockModeWordsEepromVersionAndBaud) {
  // Month 13 is refused with -10. The valid time is sent as twelve single digits, two for each
  // field, so 24 becomes 2, 4 and month 5 becomes 0, 5.
  EXPECT_EQ(W(dc_setreadertime)(handle, 24, 13, 17, 9, 3, 0), -10);
  terminal->ClearJournal();
  EXPECT_EQ(W(dc_setreadertime)(handle, 24, 5, 17, 9, 3, 0), 0);
  EXPECT_EQ(SentCommands(*terminal).at(0).data, B({2, 4, 0, 5, 1, 7, 0, 9, 0, 3, 0, 0}));
  short y, mo, d, h, mi, s;
  EXPECT_EQ(W(dc_getreadertime)(handle, &y, &mo, &d, &h, &mi, &s), 0);
  EXPECT_EQ(y * 10000 + mo * 100 + d, 240517);
  EXPECT_EQ(h * 10000 + mi * 100 + s, 90300);

  terminal->ClearJournal();
  // Each setting is one four-byte word: a mark, the value less one, its complement and a closing
  // mark. Out-of-range values are not refused: 9 is stored as 2 and reads back as 3, and the 7 for
  // the last track reads back as 2.
  EXPECT_EQ(W(dc_set_mag_mode)(handle, 9, 1, 2, 7), 0);
  auto sent = SentCommands(*terminal);
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].data, B({0, 0, 0, 0, 0, 0, 0, 4, 0xA1, 0x02, 0xFD, 0xB1}));
  EXPECT_EQ(sent[2].data, B({0, 0, 0, 8, 0, 0, 0, 4, 0xA3, 0x01, 0xFE, 0xB3}));
  int mode, t1, t2, t3;
  ASSERT_EQ(W(dc_get_mag_mode)(handle, &mode, &t1, &t2, &t3), 0);
  EXPECT_EQ(mode, 3);
  EXPECT_EQ(t1, 1);
  EXPECT_EQ(t2, 2);
  EXPECT_EQ(t3, 2);
  terminal->Edit([](wel32sim::State& s, wel32sim::Faults&) {
    // A word written directly with value 6 and its complement 0xF9 reads as 7, so the limit
    // applied when setting is not applied when reading.
    const uint8_t w[4] = {0xA1, 0x06, 0xF9, 0xB1};
    std::memcpy(s.eeprom.data(), w, 4);
  });
  ASSERT_EQ(W(dc_get_mag_mode)(handle, &mode, &t1, &t2, &t3), 0);
  EXPECT_EQ(mode, 7);

  terminal->ClearJournal();
  unsigned char four[4];
  EXPECT_EQ(W(dc_srd_eeprom)(handle, 0, 4, four), 0);
  // The caller's address 0 is sent as 64, which keeps these calls clear of the mode words at the
  // start of the EEPROM. In the same way 500 lands on 564 below.
  EXPECT_EQ(SentCommands(*terminal).at(0).data, B({0, 0, 0, 64, 0, 0, 0, 4}));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(four), 4), "0015");
  char text[700] = {};
  EXPECT_EQ(W(dc_srd_eepromhex)(handle, 0, 2, text), 0);
  EXPECT_STREQ(text, "3030");
  EXPECT_EQ(W(dc_swr_eepromhex)(handle, 500, 2, (char*)"BEEF"), 0);
  EXPECT_EQ(terminal->state().eeprom[564], 0xBE);

  EXPECT_EQ(W(DC_GetVerInfo)(handle, text), 0);
  EXPECT_STREQ(text, "WEL32-SIM V1.00");
  unsigned char snr[32];
  // Thirty bytes are expected, so the fill in byte 30 shows whether anything was written after
  // them.
  std::memset(snr, 0xEE, sizeof snr);
  EXPECT_EQ(W(DC_GetSnrInfo)(handle, snr), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(snr), 30), "WS20261218000102030405060708" "09");
  EXPECT_EQ(snr[30], 0xEE) << "no terminator";

  EXPECT_EQ(W(dc_getver)(handle, text), 0);
  EXPECT_STREQ(text, "0123");
  terminal->Edit([](wel32sim::State& s, wel32sim::Faults&) { s.version = {'V', '2', '.', '1'}; });
  EXPECT_EQ(W(dc_getver)(handle, text), 0);
  EXPECT_STREQ(text, "V2.1");

  // The codes fall as the rate rises. Rate 0 is not refused but sends code 0, the same as 115200.
  struct Baud {
    int rate;
    uint8_t code;
  } bauds[] = {{2400, 7}, {9600, 5}, {14400, 4}, {57600, 1}, {115200, 0}, {0, 0}};
  for (const Baud& b : bauds) {
    terminal->ClearJournal();
    EXPECT_EQ(W(dc_set_baudrate)(handle, b.rate), 0);
    EXPECT_EQ(SentCommands(*terminal).at(0).data, B({b.code})) << b.rate;
  }
}

TEST_F(Wel32Service, FlashBeepLedAndTwins) {
  // The length counts bytes, not digits: 3 stands for the six digits given here and the six read
  // back.
  EXPECT_EQ(W(dc_write_flash_hex)(handle, 0x1000, 3, (char*)"010203"), 0);
  char text[16];
  std::memset(text, 'x', sizeof text);
  EXPECT_EQ(W(DC_IFD_read_flash_hex)(handle, 0x1000, 3, text), 0);
  EXPECT_EQ(std::string(text, 7), "010203x") << "no terminator";
  EXPECT_EQ(W(dc_beep)(handle, 300), 0);
  EXPECT_EQ(W(dc_ctlled)(handle, 2, 1), 0);
  auto journal = terminal->Journal();
  EXPECT_NE(std::find(journal.begin(), journal.end(), "beep 300"), journal.end());
  EXPECT_NE(std::find(journal.begin(), journal.end(), "led 2 1"), journal.end());
  std::vector<unsigned char> big(7000);
  EXPECT_EQ(W(dc_write_flash)(handle, 0, 7000, big.data()), -1) << "past the command buffer";
}

TEST_F(Wel32Service, StripeTracks) {
  unsigned char t1[128], t2[128], t3[128];
  unsigned int l1 = 0, l2 = 0, l3 = 0;
  ASSERT_EQ(W(dc_readmagcardall)(handle, 3, t1, &l1, t2, &l2, t3, &l3), 0);
  EXPECT_EQ(l1, 33u);
  char s1[128], s2[128], s3[128];
  EXPECT_EQ(W(dc_mag_get)(handle, s1, s2, s3), 0);
  EXPECT_STREQ(s2, ";6222000011112222=2812?");
  EXPECT_STREQ(s3, "");
  // Each track is a length byte followed by its characters. The third claims 9 with a single byte
  // left, so the whole reply is refused, although the first two tracks are complete.
  terminal->Edit([](wel32sim::State& s, wel32sim::Faults&) { s.stripeReply = B({2, 'a', 'b', 0, 9, 'c'}); });
  EXPECT_EQ(W(dc_readmagcardall)(handle, 3, t1, &l1, t2, &l2, t3, &l3), -1);
  EXPECT_EQ(W(dc_mag_get)(handle, s1, s2, s3), -1);
  terminal->Edit([](wel32sim::State& s, wel32sim::Faults& f) {
    s.stripeReply.clear();
    f.refuse[0x37] = 0x42;
  });
  // A status without a translation of its own comes back negated.
  EXPECT_EQ(W(dc_mag_start)(handle), -0x42) << "as is";
}

// Both threads share one handle. The test asks that each request be answered before the next goes
// out, not that the three calls of a round stay together.
TEST_F(Wel32Service, StripeCallsFromTwoThreadsDoNotInterleave) {
  auto run = [&](int rounds) {
    for (int i = 0; i < rounds; ++i) {
      char a[128], b[128], c[128];
      EXPECT_EQ(W(dc_mag_start)(handle), 0);
      EXPECT_EQ(W(dc_mag_get)(handle, a, b, c), 0);
      EXPECT_EQ(W(dc_mag_end)(handle), 0);
    }
  };
  std::thread one(run, 25), two(run, 25);
  one.join();
  two.join();
  // Every request got its own reply in order: the journal alternates.
  auto journal = terminal->Journal();
  // Starting from a reply mark makes the first line have to be a request. Lines with other text,
  // such as device actions, are skipped, and two equal marks in a row mean that exchanges
  // overlapped.
  char last = '<';
  for (const std::string& line : journal) {
    if (line[0] != '>' && line[0] != '<') continue;
    EXPECT_NE(line[0], last);
    last = line[0];
  }
}

}  // namespace
}  // namespace wel32test
