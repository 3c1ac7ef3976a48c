// Contactless selection, detection, activation, APDUs and the ID card
// primitives against the simulated terminal.
#include "tdla32_fixture.h"

#include <w32/sync.h>

#include <cstring>
#include <functional>
#include <thread>

namespace {

using namespace tdla32test;
using tdla32sim::Report;

class Contactless : public ReaderTest {};

// Only capital 'A' picks 0x43; 'B', both lower-case letters and 0 all end up at 0x8A, so the
// letter is case-sensitive and has no error path among these values.
TEST_F(Contactless, SelectionLettersPickTheCommand) {
  struct Case {
    unsigned char type;
    uint8_t command;
  } cases[] = {{'A', 0x43}, {'B', 0x8A}, {'b', 0x8A}, {'a', 0x8A}, {0, 0x8A}};
  for (const auto& c : cases) {
    sim[0].ClearJournal();
    EXPECT_EQ(x.PICC_Reader_Select(handle, c.type), 0);
    // Stops the test here if nothing was sent, since indexing an empty list on the next line would
    // be undefined.
    ASSERT_EQ(sim[0].Requests().size(), 1u);
    EXPECT_EQ(sim[0].Requests()[0].command, c.command) << int(c.type);
  }
  sim[0].ClearJournal();
  x.PICC_Reader_SetTypeA(handle);
  x.PICC_Reader_SetTypeB(handle);
  auto q = sim[0].Requests();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].data, std::vector<uint8_t>{'A'});
  EXPECT_EQ(q[1].data, std::vector<uint8_t>{'B'});
}

// The exports don't share one error scheme: some pass the terminal's status through, others
// replace it with -20 or -2, and a malformed reply has its own code. Callers depend on these
// differences, so each export is pinned separately.
TEST_F(Contactless, StatusBytesAndBadMarkersGiveEachExportsCodes) {
  // Status 0x15 from the terminal; then a reply with marker byte 2 = 0x03.
  struct Case {
    const char* what;
    std::function<int()> call;
    uint8_t command;
    int onStatus, onBadMarker;
  };
  // Shared by the lambdas through reference capture, so it has to outlive the table of cases.
  unsigned char buf[64];
  std::vector<Case> cases = {
      {"SetTypeA", [&] { return x.PICC_Reader_SetTypeA(handle); }, 0x87, 0x15, -1},
      {"FindCard", [&] { return x.PICC_Reader_FindCard(handle); }, 0x40, 0x15, -1},
      {"Request", [&] { return x.PICC_Reader_Request(handle); }, 0x41, 0x15, -100},
      {"Select", [&] { return x.PICC_Reader_Select(handle, 'A'); }, 0x43, 0x15, -100},
      {"anticoll", [&] { return x.PICC_Reader_anticoll(handle, buf); }, 0x42, 0x15, -100},
      {"PowerOnTypeA", [&] { return x.PICC_Reader_PowerOnTypeA(handle, buf); }, 0x85, -20, -1},
      {"Application", [&] { return x.PICC_Reader_Application(handle, 2, buf, buf); }, 0x86, -20, -1},
      {"ID_Request", [&] { return x.PICC_Reader_ID_Request(handle); }, 0xB0, -2, -100},
      {"ID_Select", [&] { return x.PICC_Reader_ID_Select(handle); }, 0xB1, -2, -100},
      {"ID_ReadUID", [&] { return x.PICC_Reader_ID_ReadUID(handle, buf); }, 0x12, -2, -100},
      {"ID_Read", [&] { return x.PICC_Reader_ID_Read(handle, buf); }, 0xB4, -20, 0},
  };
  for (const auto& c : cases) {
    // The status is tied to the case's command byte, so a call that sent a different command would
    // not meet it and would fail the check.
    sim[0].Edit([&](tdla32sim::Script& s) { s.statusOf = {{c.command, 0x15}}; });
    EXPECT_EQ(c.call(), c.onStatus) << c.what;
    // The status is removed before the reply is queued, so the second call meets only the bad
    // marker. Well-formed replies elsewhere carry 0x02 in the place of this 0x03.
    sim[0].Edit([&](tdla32sim::Script& s) {
      s.statusOf.clear();
      s.nextReplies = {ReplyReport(0x02, 0x03, 0x00)};
    });
    EXPECT_EQ(c.call(), c.onBadMarker) << c.what;
  }
}

TEST_F(Contactless, AnswersAndUidsAreDelivered) {
  unsigned char out[64];
  EXPECT_EQ(x.PICC_Reader_anticoll(handle, out), 0);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
  EXPECT_EQ(x.PICC_Reader_PowerOnTypeB(handle, out), 5);
  EXPECT_EQ(out[0], 0x05);
  // The ID card's UID: a reply length of 10 delivers 10 bytes and gives 8.
  memset(out, 0, sizeof(out));
  EXPECT_EQ(x.PICC_Reader_ID_ReadUID(handle, out), 8);
  EXPECT_EQ(out[9], 0x00);
  EXPECT_EQ(out[5], 0xD1);
  EXPECT_EQ(x.PICC_Reader_ID_Request(handle), 0);
  EXPECT_EQ(x.PICC_Reader_ID_Select(handle), 0);
  // Leaves 20 bytes of room beyond the 1280 that a full record delivers.
  std::vector<unsigned char> record(1300);
  EXPECT_EQ(x.PICC_Reader_ID_Read(handle, record.data()), 1280);
  // A missing card gives the same -2 as a refused status in the table above.
  sim[0].Edit([](tdla32sim::Script& s) { s.idCardPresent = false; });
  EXPECT_EQ(x.PICC_Reader_ID_Request(handle), -2);
}

// When the card asks for more time, the library must send the request back to it and keep waiting.
// The caller sees only the final answer.
TEST_F(Contactless, WaitingTimeExtensionIsAnsweredWithItsOwnBytes) {
  sim[0].Edit([](tdla32sim::Script& s) { s.wtxRounds = 1; });
  unsigned char apdu[] = {0x00, 0x84, 0x00, 0x00, 0x08};
  unsigned char response[64];
  // The simulated terminal echoes the 5 APDU bytes and adds two status bytes, giving 7.
  EXPECT_EQ(x.PICC_Reader_Application(handle, 5, apdu, response), 7);
  auto q = sim[0].Requests();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[1].command, 0x86);
  // 0xF2 marks a waiting time extension block in ISO 14443-4 and 0x01 is the multiplier, which the
  // reply must repeat.
  EXPECT_EQ(q[1].data, (std::vector<uint8_t>{0x00, 0xF2, 0x01}));
  EXPECT_EQ(std::vector<uint8_t>(response, response + 5), std::vector<uint8_t>(apdu, apdu + 5));
}

// Steps over the report boundaries. An answer of 23 gives L = 2 + 23 + 2 = 27 and fills the first
// report; 24 gives 28 and needs a second. L = 58 still fits two and 59 needs a third, so a
// following report adds 31 bytes.
TEST_F(Contactless, ReplyLengthsAroundTheFirstReport) {
  struct Case {
    size_t answerLength;  // L = 2 protocol bytes + answer + SW1 SW2
    int result;
    size_t replyReports;
  } cases[] = {{23, 25, 1}, {24, 26, 2}, {54, 56, 2}, {55, 57, 3}};
  for (const auto& c : cases) {
    sim[0].Edit([&](tdla32sim::Script& s) { s.answerLength = c.answerLength; });
    sim[0].ClearJournal();
    unsigned char apdu[] = {0x00, 0xB0, 0x00, 0x00, 0x00};
    // The 0xEE fill acts as a sentinel: the byte just past the result must still hold it.
    std::vector<unsigned char> response(128, 0xEE);
    EXPECT_EQ(x.PICC_Reader_Application(handle, 5, apdu, response.data()), c.result) << c.answerLength;
    EXPECT_EQ(sim[0].ReplyReports(), c.replyReports) << "L = " << c.result + 2;
    // The last two delivered bytes are SW1 and SW2, so 0x90 stands at result - 2.
    EXPECT_EQ(response[c.result - 2], 0x90);
    EXPECT_EQ(response[c.result], 0xEE) << "nothing delivered beyond L - 2";
  }
  // L = 2: no response bytes at all.
  unsigned char apdu[] = {0x80, 0x01};
  sim[0].Edit([&](tdla32sim::Script& s) { s.apduAnswers[{0x80, 0x01}] = {}; });
  unsigned char response[8] = {0xEE};
  EXPECT_EQ(x.PICC_Reader_Application(handle, 2, apdu, response), 0);
  EXPECT_EQ(response[0], 0xEE);
}

// Feeds replies whose stated length can't be true or whose continuation never comes. The library
// must give the export's own error code and not copy the claimed number of bytes.
TEST_F(Contactless, FalseLengthsAndShortChainsGiveTheExportsCodes) {
  unsigned char apdu[] = {0x00, 0xA4};
  // Larger than the 65535 bytes a two-byte length can claim.
  std::vector<unsigned char> response(70000);
  unsigned char out[64];
  struct Case {
    const char* what;
    std::vector<Report> replies;
    std::function<int()> call;
    int want;
  };
  std::vector<Case> cases = {
      {"short APDU reply claiming 40 bytes", {ReplyReport(0x02, 0x02, 0, {40, 0})},
       [&] { return x.PICC_Reader_Application(handle, 2, apdu, response.data()); }, -1},
      {"APDU reply with L below 2", {ReplyReport(0x02, 0x02, 0, {1, 0})},
       [&] { return x.PICC_Reader_Application(handle, 2, apdu, response.data()); }, -1},
      {"chained APDU reply cut short by a stall", {ReplyReport(0x82, 0x02, 0, {0x00, 0x10})},
       [&] {
         // Once the queued first report is used up the terminal stays silent, so the chain ends in
         // a time-out. The loop switches this off again after each case.
         sim[0].Edit([](tdla32sim::Script& s) { s.silentWhenDrained = true; });
         return x.PICC_Reader_Application(handle, 2, apdu, response.data());
       },
       -1},
      {"power-on answer longer than a report", {ReplyReport(0x02, 0x02, 0, {200})},
       [&] { return x.PICC_Reader_PowerOnTypeA(handle, out); }, -1},
      {"UID longer than a report", {ReplyReport(0x02, 0x02, 0, {200})},
       [&] { return x.PICC_Reader_anticoll(handle, out); }, -100},
      {"ID UID longer than a report", {ReplyReport(0x02, 0x02, 0, {60})},
       [&] { return x.PICC_Reader_ID_ReadUID(handle, out); }, -100},
      {"ID UID in a chained reply", {ReplyReport(0x82, 0x02, 0, {10})},
       [&] { return x.PICC_Reader_ID_ReadUID(handle, out); }, -2},
      {"ID record longer than the readers' buffer", {ReplyReport(0x82, 0x02, 0, {0xFF, 0xFF})},
       [&] { return x.PICC_Reader_ID_Read(handle, response.data()); }, -20},
  };
  // Shortens the wait for the stalled chain. The loop uses EXPECT, which doesn't leave the test,
  // so the variable is unset below even if a case fails.
  setenv("W32_HID_TIMEOUT_MS", "100", 1);
  for (const auto& c : cases) {
    sim[0].Edit([&](tdla32sim::Script& s) { s.nextReplies = c.replies; });
    EXPECT_EQ(c.call(), c.want) << c.what;
    sim[0].Edit([](tdla32sim::Script& s) { s.silentWhenDrained = false; });
  }
  unsetenv("W32_HID_TIMEOUT_MS");
  // The terminal still answers properly afterwards.
  EXPECT_EQ(x.PICC_Reader_Application(handle, 2, apdu, response.data()), 4);
}

TEST_F(Contactless, AStalledTerminalFailsInBoundedTimeAndFreesTheLock) {
  setenv("W32_HID_TIMEOUT_MS", "200", 1);
  sim[0].Edit([](tdla32sim::Script& s) { s.stalled = true; });
  unsigned char apdu[] = {0x00, 0xA4};
  unsigned char response[16];
  auto before = GetTickCount();
  EXPECT_EQ(x.PICC_Reader_Application(handle, 2, apdu, response), -1);
  EXPECT_EQ(x.PICC_Reader_ID_Request(handle), -100);
  // Two calls at 200 ms each leave wide room below 3000. The unsigned subtraction stays correct
  // even if the tick count wraps.
  EXPECT_LT(GetTickCount() - before, 3000u);
  sim[0].Edit([](tdla32sim::Script& s) { s.stalled = false; });
  unsetenv("W32_HID_TIMEOUT_MS");
  // The lock is free: another thread's exchange runs at once.
  int fromThread = 99;
  // A second thread is needed because a re-entrant lock would let its owner in again and hide that
  // it was still held. The starting value 99 shows whether the call really ran.
  std::thread t([&] { fromThread = x.PICC_Reader_FindCard(handle); });
  t.join();
  EXPECT_EQ(fromThread, 0);
}

// Covers a negative length, a null APDU with a non-zero length, and 0x10000, one more than 16 bits
// can hold. The last must be refused before the APDU is read, since the buffer has only 8 bytes.
TEST_F(Contactless, ApduArgumentsThatCannotBeFramedAreRefused) {
  unsigned char response[8];
  EXPECT_EQ(x.PICC_Reader_Application(handle, -1, response, response), -14);
  EXPECT_EQ(x.PICC_Reader_Application(handle, 4, nullptr, response), -14);
  EXPECT_EQ(x.PICC_Reader_ApplicationLong(handle, 0x10000, response, response), -14);
  EXPECT_TRUE(sim[0].Journal().empty());
}

// Waiting is done by reading again, not by sending the APDU again, which could make the card run
// it twice. Two polls come back empty, so one request report is matched by three reply reports.
TEST_F(Contactless, ASlowApduIsPolledUntilItsAnswerComes) {
  sim[0].Edit([](tdla32sim::Script& s) { s.slowPolls = 2; });
  unsigned char apdu[] = {0x00, 0xB2, 0x01, 0x0C, 0x00};
  unsigned char response[16];
  EXPECT_EQ(x.PICC_Reader_ApplicationLong(handle, 5, apdu, response), 7);
  EXPECT_EQ(sim[0].RequestReports(), 1u);
  EXPECT_EQ(sim[0].ReplyReports(), 3u) << "two empty polls, then the answer";
  EXPECT_EQ(response[5], 0x90);
}

}  // namespace
