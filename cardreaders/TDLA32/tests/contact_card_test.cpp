// Contact CPU cards: power-on with speed negotiation, status, APDUs and
// the slot table against the simulated terminal.
#include "tdla32_fixture.h"

#include <cstring>
#include <functional>

namespace {

using namespace tdla32test;
using tdla32sim::Script;
using Bytes_ = std::vector<uint8_t>;

// The exports under test, looked up by name in the loaded library. In each signature the first int
// is the reader handle and the second the card slot.
struct Contact {
  explicit Contact(const ck_test::Library& lib)
      : pre(lib.Get<int (*)(int, int, unsigned char*)>("ICC_Reader_pre_PowerOn")),
        hot(lib.Get<int (*)(int, int, unsigned char*)>("ICC_Reader_hot_PowerOn")),
        on(lib.Get<int (*)(int, int, unsigned char*)>("ICC_Reader_PowerOn")),
        onHex(lib.Get<int (*)(int, int, char*)>("ICC_Reader_PowerOnHEX")),
        off(lib.Get<int (*)(int, int)>("ICC_Reader_PowerOff")),
        status(lib.Get<int (*)(int, int)>("ICC_Reader_GetStatus")),
        apdu(lib.Get<int (*)(int, int, int, const unsigned char*, unsigned char*)>("ICC_Reader_Application")),
        apduHex(lib.Get<int (*)(int, int, const char*, char*)>("ICC_Reader_ApplicationHEX")),
        cpupara(lib.Get<int (*)(int, int, unsigned char, unsigned char)>("ICC_SetCpupara")) {}
  int (*pre)(int, int, unsigned char*);
  int (*hot)(int, int, unsigned char*);
  int (*on)(int, int, unsigned char*);
  int (*onHex)(int, int, char*);
  int (*off)(int, int);
  int (*status)(int, int);
  int (*apdu)(int, int, int, const unsigned char*, unsigned char*);
  int (*apduHex)(int, int, const char*, char*);
  int (*cpupara)(int, int, unsigned char, unsigned char);
};

class ContactCards : public ReaderTest {
 protected:
  // Puts a card with this ATR behind code 0x0C, which is what slot 0x01 maps to. With an empty
  // ppsAnswer the simulated terminal echoes the PPS request. The journal is cleared last, so
  // Sent() holds only what the test does next.
  void WithAtr(const Bytes_& atr, const Bytes_& ppsAnswer = {}) {
    sim[0].Edit([&](Script& s) {
      s.contactAtr = {{0x0C, atr}};
      s.ppsAnswer = ppsAnswer;
    });
    sim[0].ClearJournal();
  }
  // The requests as command + data.
  std::vector<Bytes_> Sent() { return SentRequests(sim[0]); }
  // googletest builds a new fixture for each test, so the exports are looked up anew each time.
  Contact c{lib};
};

// In an ATR the high nibble of the second byte (T0) tells which of TA1, TB1, TC1 and TD1 follow,
// and the low nibble counts the historical bytes. The cases vary these to show when power-on sends
// a PPS (0x72) and when it sets the clock (0x7A), in that order. For T0 0x12 with TA1 0x13 it
// sends FF 10 13 and the check byte FC, the XOR of the three, then 0x7A with 0x13.
TEST_F(ContactCards, AtrWalkDecidesPpsAndClock) {
  // TA1 0x95 is negotiated as 0x94. When TD1 announces a TA2, no PPS is sent: TA2 0x00 sets the
  // clock straight from TA1 0x18, while TA2 0x10 or TA1 0x38 sends nothing. A missing historical
  // part or a cut ATR also ends the walk without a request.
  struct Case {
    const char* what;
    Bytes_ atr, ppsAnswer;
    // The ATR's length, or -1 when the PPS answer is refused.
    int result;
    std::vector<Bytes_> after;  // requests after the power-on
  } cases[] = {
      {"no historical bytes", {0x3B, 0x00}, {}, 2, {}},
      {"no historical bytes, TA1", {0x3B, 0x10, 0x95}, {}, 3, {}},
      {"TA1 0x96", {0x3B, 0x95, 0x96, 0x01, 0x02, 0x03, 0x04, 0x05}, {}, 8, {}},
      {"TA1 0x95 without TD1",
       {0x3B, 0x12, 0x95, 0x41, 0x42},
       {},
       5,
       {{0x72, 0x0C, 0x00, 0xFF, 0x10, 0x94, 0x7B}, {0x7A, 0x0C, 0x00, 0x94}}},
      {"TD1 and TA2 0x10", {0x3B, 0x92, 0x18, 0x10, 0x10, 0x41, 0x42}, {}, 7, {}},
      {"TD1 and TA2 0x00, PPS1 0x18", {0x3B, 0x92, 0x18, 0x10, 0x00, 0x41, 0x42}, {}, 7, {{0x7A, 0x0C, 0x00, 0x18}}},
      {"TD1 and TA2 0x00, PPS1 0x38", {0x3B, 0x92, 0x38, 0x10, 0x00, 0x41, 0x42}, {}, 7, {}},
      {"TD1 without TA2, TB1 TC1 skipped",
       {0x3B, 0xF2, 0x13, 0x00, 0x00, 0x01, 0x41, 0x42},
       {0x00, 0x00, 0x00, 0x00},
       8,
       {{0x72, 0x0C, 0x00, 0xFF, 0x10, 0x13, 0xFC}, {0x7A, 0x0C, 0x00, 0x13}}},
      {"PPS answer rejected",
       {0x3B, 0x12, 0x13, 0x41, 0x42},
       {0x00, 0x01, 0x13, 0xFC},
       -1,
       {{0x72, 0x0C, 0x00, 0xFF, 0x10, 0x13, 0xFC}}},
      {"PPS answer echoed", {0x3B, 0x12, 0x13, 0x41, 0x42}, {}, 5,
       {{0x72, 0x0C, 0x00, 0xFF, 0x10, 0x13, 0xFC}, {0x7A, 0x0C, 0x00, 0x13}}},
      {"PPS1 low nibble 5 unchecked", {0x3B, 0x12, 0x15, 0x41, 0x42}, {0x00, 0x01, 0x15, 0xFA}, 5,
       {{0x72, 0x0C, 0x00, 0xFF, 0x10, 0x15, 0xFA}, {0x7A, 0x0C, 0x00, 0x15}}},
      {"ATR cut before TD1", {0x3B, 0x92, 0x18}, {}, 3, {}},
  };
  for (const auto& k : cases) {
    WithAtr(k.atr, k.ppsAnswer);
    unsigned char atr[64] = {0};
    EXPECT_EQ(c.pre(handle, 0x01, atr), k.result) << k.what;
    auto sent = Sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], (Bytes_{0x74, 0x0C, 0x40})) << k.what;
    EXPECT_EQ(std::vector<Bytes_>(sent.begin() + 1, sent.end()), k.after) << k.what;
    // Checked for the refused PPS too: the ATR is delivered even when the result is -1.
    EXPECT_EQ(Bytes_(atr, atr + k.atr.size()), k.atr) << k.what;
    // Send-only commands leave no reply behind: the next exchange reads its own.
    sim[0].Edit([](Script& s) { s.statusOf = {{0x77, 0x02}}; });
    // The scripted status 0x02 gives -2, which cannot be confused with the 0 of an ordinary
    // answer.
    EXPECT_EQ(c.status(handle, 0x01), -2) << k.what;
    sim[0].Edit([](Script& s) { s.statusOf.clear(); });
  }
}

// Each slot has one code for APDUs and power-off and another for power-on. They agree for slots
// such as 0x01, but slot 0x21 powers on with 0x8C (0x0C plus the top bit) and then uses 0x00.
// Unlisted slots such as 0x05 fall back to 0x00.
TEST_F(ContactCards, SlotTable) {
  struct Case {
    int slot;
    uint8_t code, powerCode, parameter;
  } cases[] = {{0x01, 0x0C, 0x0C, 0x40}, {0x02, 0x11, 0x11, 0x40}, {0x11, 0x0D, 0x0D, 0x40},
               {0x14, 0x10, 0x10, 0x40}, {0x21, 0x00, 0x8C, 0x13}, {0x22, 0x00, 0x91, 0x13},
               {0x33, 0x00, 0x8F, 0x13}, {0x05, 0x00, 0x00, 0x40}, {0x40, 0x00, 0x00, 0x13}};
  unsigned char atr[64], resp[64];
  const unsigned char select[5] = {0x00, 0x84, 0x00, 0x00, 0x08};
  for (const auto& k : cases) {
    sim[0].ClearJournal();
    // The results are ignored, as only the three requests matter here.
    c.hot(handle, k.slot, atr);
    c.apdu(handle, k.slot, 5, select, resp);
    c.off(handle, k.slot);
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], (Bytes_{0x75, k.powerCode, k.parameter})) << k.slot;
    EXPECT_EQ(sent[1][1], k.code) << k.slot;
    EXPECT_EQ(sent[2], (Bytes_{0x73, k.code})) << k.slot;
  }
  // A chained APDU on slot 0x14 keeps the slot code.
  sim[0].ClearJournal();
  // Five header bytes and 19 data bytes, with no Le to drop. With the slot code and a zero in
  // front the request has 26 data bytes, which take two reports.
  Bytes_ longApdu{0x00, 0xD6, 0x00, 0x00, 19};
  for (int i = 0; i < 19; ++i) longApdu.push_back(static_cast<uint8_t>(i));
  ASSERT_EQ(longApdu.size(), 24u);
  // The simulated card echoes the 24 bytes and adds 90 00.
  EXPECT_EQ(c.apdu(handle, 0x14, 24, longApdu.data(), resp), 26);
  auto q = sim[0].Requests();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].reports, 2u);
  EXPECT_EQ(q[0].data[0], 0x10);
}

TEST_F(ContactCards, ApduExchange) {
  unsigned char resp[512];
  // Case 4: the Le is dropped; a 5-byte APDU goes whole.
  const unsigned char case4[8] = {0x00, 0xA4, 0x04, 0x00, 0x02, 0x3F, 0x00, 0x00};
  // Lc is 2, so header and data end at byte 7 and the eighth is the Le. Seven echoed bytes and the
  // status word make 9.
  EXPECT_EQ(c.apdu(handle, 0x01, 8, case4, resp), 9);
  EXPECT_EQ(sim[0].Requests().back().data, (Bytes_{0x0C, 0x00, 0x00, 0xA4, 0x04, 0x00, 0x02, 0x3F, 0x00}));
  const unsigned char case2[5] = {0x00, 0xB0, 0x00, 0x00, 0x10};
  EXPECT_EQ(c.apdu(handle, 0x01, 5, case2, resp), 7);
  // The slot code, a zero and the five APDU bytes.
  EXPECT_EQ(sim[0].Requests().back().data.size(), 7u);
  // A long response comes chained and whole.
  sim[0].Edit([](Script& s) { s.answerLength = 100; });
  EXPECT_EQ(c.apdu(handle, 0x01, 5, case2, resp), 102);
  // The status word follows the 100 data bytes.
  EXPECT_EQ(resp[100], 0x90);
  sim[0].Edit([](Script& s) { s.statusOf = {{0x72, 0x33}}; });
  // Terminal status 0x33 on the APDU command becomes -20.
  EXPECT_EQ(c.apdu(handle, 0x01, 5, case2, resp), -20);
  sim[0].Edit([](Script& s) {
    s.statusOf.clear();
    s.answerLength = 0;
  });
  // Hex twin.
  char hex[256];
  // Seven response bytes become 14 hex digits.
  EXPECT_EQ(c.apduHex(handle, 0x01, "0084000008", hex), 14);
  EXPECT_STREQ(hex, "00840000089000");
  sim[0].ClearJournal();
  // Nine digits are not whole bytes, so the call fails before anything is sent.
  EXPECT_EQ(c.apduHex(handle, 0x01, "008400000", hex), -14);
  EXPECT_TRUE(sim[0].Requests().empty());
  EXPECT_EQ(c.apdu(-5, 0x01, 5, case2, resp), -12);
}

// A single-report reply that claims more response bytes than its report
// holds cannot be read whole: refused with nothing delivered, as on the
// contactless path, never clipped to the report and passed as success.
TEST_F(ContactCards, ShortRepliesClaimingMoreThanTheirReportAreRefused) {
  const unsigned char case2[5] = {0x00, 0xB0, 0x00, 0x00, 0x10};
  struct Case {
    const char* what;
    // The response length comes first, low byte first: {40, 0} claims 40 bytes and {0xFF, 0xFF}
    // claims 65535.
    Bytes_ lengthAndData;
    int want;
  } cases[] = {
      {"the whole report (27 bytes)", {27, 0}, 27},
      {"one byte past the report", {28, 0}, -12},
      {"40 bytes", {40, 0}, -12},
      {"the most a length field holds", {0xFF, 0xFF}, -12},
  };
  for (const auto& k : cases) {
    unsigned char resp[64];
    // The fill value shows whether a refused reply still wrote to the caller's buffer.
    memset(resp, 0xEE, sizeof resp);
    sim[0].Edit([&](Script& s) { s.nextReplies = {ReplyReport(0x02, 0x02, 0, k.lengthAndData)}; });
    EXPECT_EQ(c.apdu(handle, 0x01, 5, case2, resp), k.want) << k.what;
    if (k.want < 0) EXPECT_EQ(resp[0], 0xEE) << k.what << ": nothing delivered";
    char hex[128] = {0};
    sim[0].Edit([&](Script& s) { s.nextReplies = {ReplyReport(0x02, 0x02, 0, k.lengthAndData)}; });
    // The reply is scripted again because the binary call used up the first one. Errors pass
    // through unchanged, while 27 bytes count as 54 digits.
    EXPECT_EQ(c.apduHex(handle, 0x01, "00B0000010", hex), k.want < 0 ? k.want : 2 * k.want) << k.what;
  }
  // The terminal answers properly afterwards.
  unsigned char resp[64];
  EXPECT_EQ(c.apdu(handle, 0x01, 5, case2, resp), 7);
}

TEST_F(ContactCards, PowerOnStatusAndParameters) {
  unsigned char atr[64];
  char hex[80] = {0};
  const Bytes_ thirteen{0x3B, 0x09, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  WithAtr(thirteen);
  EXPECT_EQ(c.onHex(handle, 0x01, hex), 26);
  EXPECT_EQ(strlen(hex), 26u);
  EXPECT_STREQ(hex, "3B090102030405060708090A0B");
  // No card: the cold power-on is refused, the warm reset too.
  sim[0].Edit([](Script& s) { s.contactAtr.clear(); });
  memset(atr, 0xEE, sizeof(atr));
  EXPECT_EQ(c.pre(handle, 0x01, atr), -4);
  EXPECT_EQ(c.on(handle, 0x01, atr), -4);
  // A refused power-on leaves the caller's buffer as it was.
  EXPECT_EQ(atr[0], 0xEE);
  EXPECT_EQ(c.onHex(handle, 0x01, hex), -4);
  struct Case {
    uint8_t status;
    int result;
  } statuses[] = {{0x00, 0}, {0x01, -3}, {0x02, -2}, {0x05, 0}};
  // Only 0x01 and 0x02 have results of their own; another value such as 0x05 counts as 0.
  for (const auto& k : statuses) {
    sim[0].Edit([&](Script& s) { s.statusOf = {{0x77, k.status}}; });
    EXPECT_EQ(c.status(handle, 0x01), k.result) << int(k.status);
  }
  tdla32sim::Report bad{};
  bad[1] = 0x02;
  bad[2] = 0x07;
  sim[0].Edit([&](Script& s) { s.nextReplies = {bad}; });
  // A malformed report gives -100, distinct from the card states above.
  EXPECT_EQ(c.status(handle, 0x01), -100);
  sim[0].Edit([](Script& s) { s.statusOf = {{0x73, 0x09}}; });
  // Power-off hands the terminal's status back unchanged, unlike GetStatus.
  EXPECT_EQ(c.off(handle, 0x01), 9);
  sim[0].Edit([](Script& s) { s.statusOf.clear(); });
  sim[0].ClearJournal();
  EXPECT_EQ(c.cpupara(handle, 0x02, 0x12, 0x34), 0);
  EXPECT_EQ(Sent(), (std::vector<Bytes_>{{0x76, 0x11, 0x12, 0x34}}));
  EXPECT_EQ(c.status(handle, 0x02), 0);  // reads its own reply
  // The one reply belongs to the status call, so setting the parameters left none waiting.
  EXPECT_EQ(sim[0].ReplyReports(), 1u);
  EXPECT_EQ(c.cpupara(0, 0x02, 0x12, 0x34), -12);
}

}  // namespace
