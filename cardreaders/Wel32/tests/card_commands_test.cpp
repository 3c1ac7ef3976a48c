// Contactless, processor card and contact slot exports: what each sends,
// what it makes of the reply, and the DC_ICC family's codes.
#include "wel32_fixture.h"

#include <cstring>
#include <functional>

namespace wel32test {
namespace {

using Wel32Card = UsbTest;


// Drives each export once against the simulated terminal and compares the one frame it sends with
// the expected command byte and data. The calls sit in lambdas because their argument lists
// differ; they capture by reference, so the keys and buffers above must outlive the loop.
TEST_F(Wel32Card, CommandBytesAndData) {
  unsigned char key[6] = {1, 2, 3, 4, 5, 6}, block[16] = {}, size = 0, rates[4];
  struct Case {
    const char* what;
    std::function<int()> call;
    uint8_t command;
    Bytes data;
  };
  // Byte order differs between commands. dc_select sends its serial low byte first, so 0x44332211
  // goes out as 11 22 33 44, while the value commands send the high byte first, so 100 becomes 00
  // 00 00 64. The text form of load key turns twelve hex digits into the same six key bytes as the
  // binary form.
  const Case cases[] = {
      {"select", [&] { return W(dc_select)(handle, 0x44332211u, &size); }, 0x44, B({0, 0x11, 0x22, 0x33, 0x44})},
      {"initval", [&] { return W(dc_initval)(handle, 4, 100); }, 0x4A, B({4, 0, 0, 0, 0x64})},
      {"increment", [&] { return W(dc_increment)(handle, 4, 0x01020304); }, 0x4B, B({4, 1, 2, 3, 4})},
      {"decrement", [&] { return W(dc_decrement)(handle, 4, 1); }, 0x4C, B({4, 0, 0, 0, 1})},
      {"load key", [&] { return W(dc_load_key)(handle, 0, 2, key); }, 0x45, B({0, 2, 1, 2, 3, 4, 5, 6})},
      {"load key text", [&] { return W(dc_load_key_hex)(handle, 0, 2, (char*)"FFFFFFFFFFFF"); }, 0x45,
       B({0, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
      {"anticoll2", [&] { WelUlong s; return W(dc_anticoll2)(handle, 1, &s); }, 0x43, B({2})},
      {"halt", [&] { return W(dc_halt)(handle); }, 0x47, {}},
      {"write", [&] { return W(dc_write)(handle, 8, block); }, 0x49, [] { Bytes b(17, 0); b[0] = 8; return b; }()},
      {"backup", [&] { return W(dc_valuebackup)(handle, 4, 5); }, 0x4E, B({4, 5})},
      {"config", [&] { return W(dc_config_card)(handle, 'A'); }, 0x41, B({'A'})},
      {"antenna", [&] { return W(dc_reset_ant_off)(handle); }, 0x5A, {}},
      {"pcd rate", [&] { return W(dc_set_pcdrate)(handle, 3); }, 0x5E, B({3})},
      {"picc rate", [&] { return W(dc_get_piccrate)(handle, rates); }, 0x5F, {}},
      {"set cpu", [&] { return W(dc_setcpu)(handle, 0x0D); }, 0x30, B({0x0D})},
      {"commandlink", [&] {
         // The two trailing arguments, 7 and 0x38, travel ahead of the APDU, and the APDU length 5
         // is not sent. dc_cpuapdu below differs: it sends 0x0C and then the length before the
         // APDU.
         unsigned char apdu[] = {0, 0x84, 0, 0, 8}, n = 0, r[64];
         return W(dc_pro_commandlink)(handle, 5, apdu, &n, r, 7, 0x38);
       }, 0x54, B({7, 0x38, 0, 0x84, 0, 0, 8})},
      {"commandsource", [&] {
         unsigned char apdu[] = {0, 0x84, 0, 0, 8}, n = 0, r[64];
         return W(dc_pro_commandsource)(handle, 5, apdu, &n, r, 9);
       }, 0x52, B({9, 0, 0x84, 0, 0, 8})},
      {"cpuapdu", [&] {
         unsigned char apdu[] = {0, 0xB0, 0, 0, 4}, n = 0, r[64];
         return W(dc_cpuapdu)(handle, 0x0C, 5, apdu, &n, r, 0);
       }, 0x32, B({0x0C, 5, 0, 0xB0, 0, 0, 4})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the previous case's command would still be in the journal and the count of one
    // would fail.
    terminal->ClearJournal();
    EXPECT_EQ(c.call(), 0);
    auto sent = SentCommands(*terminal);
    // Must be an ASSERT, since sent[0] is read next. It also ends the whole test, so later cases
    // do not run after a wrong count.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, c.command);
    EXPECT_EQ(sent[0].data, c.data);
  }
}

TEST_F(Wel32Card, RepliesToOutputs) {
  // 256 shows up a wrong byte order: 0x00000100 read backwards would be 65536.
  terminal->Edit([](wel32sim::State& s, wel32sim::Faults&) { s.values[6] = 256; });
  WelUlong value = 0, serial = 0;
  EXPECT_EQ(W(dc_readval)(handle, 6, &value), 0);
  EXPECT_EQ(value, 256u);
  EXPECT_EQ(W(dc_readval)(handle, 7, &value), -1) << "no value block";

  EXPECT_EQ(W(dc_card)(handle, 1, &serial), 0);
  const uint8_t expected[4] = {0x11, 0x22, 0x33, 0x44};
  // Compared as memory, not as a number. On a little-endian machine these bytes read as
  // 0x44332211, the form dc_select takes.
  EXPECT_EQ(std::memcmp(&serial, expected, 4), 0) << "the serial's bytes in the order the terminal sent them";
  WelUlong reversed = 0;
  EXPECT_EQ(W(dc_card_chr)(handle, 1, &reversed), 0);
  EXPECT_EQ(reversed, __builtin_bswap32(serial));

  unsigned short tag = 0;
  EXPECT_EQ(W(dc_request)(handle, 1, &tag), 0);
  EXPECT_EQ(tag, 0x0004);

  char text[40] = {};
  EXPECT_EQ(W(dc_read_hex)(handle, 2, text), 0);
  // Each byte of block 2 is 0x02, so sixteen bytes give 32 digits plus the terminator in the
  // 40-character buffer.
  EXPECT_STREQ(text, "02020202020202020202020202020202");
  EXPECT_EQ(W(dc_uid_ats)(handle, text), 0);
  // The buffer still holds the 32 digits from the read above, so this match also needs the shorter
  // answer to be terminated.
  EXPECT_STREQ(text, "1078809002209000");

  unsigned char n = 0, answer[64];
  EXPECT_EQ(W(dc_card_pro)(handle, &n, answer), 0);
  EXPECT_EQ(n, 8);
  EXPECT_EQ(answer[0], 0x10);
}

// With the type A card gone, dc_request still succeeds if a processor card is there, and reports
// tag 8. Edits add up: the second one clears only proCard, which leaves no card at all and gives
// -1.
TEST_F(Wel32Card, RequestFallsBackToAProcessorCard) {
  terminal->Edit([](wel32sim::State& s, wel32sim::Faults&) { s.typeACard = false; });
  unsigned short tag = 0;
  EXPECT_EQ(W(dc_request)(handle, 1, &tag), 0);
  EXPECT_EQ(tag, 8);
  terminal->Edit([](wel32sim::State& s, wel32sim::Faults&) { s.proCard = false; });
  EXPECT_EQ(W(dc_request)(handle, 1, &tag), -1);
}

TEST_F(Wel32Card, ProResetSelectsTheMasterFile) {
  unsigned char n = 0, answer[64];
  EXPECT_EQ(W(dc_pro_reset)(handle, &n, answer), 0);
  EXPECT_EQ(n, 8);
  auto sent = SentCommands(*terminal);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].command, 0x54);
  // After 7 and 0x38, laid out as in dc_pro_commandlink, comes a SELECT (00 A4) with two data
  // bytes, 3F 00, the ISO 7816 identifier of the master file.
  EXPECT_EQ(sent[1].data, B({7, 0x38, 0x00, 0xA4, 0x00, 0x00, 0x02, 0x3F, 0x00}));
}

// In the first answer, 0x80 announces a TD1 byte, and the low half of TD1 = 0x81 names T=1. In the
// second, 0x60 announces no TD1, so the protocol is T=0.
TEST_F(Wel32Card, CpuResetAndTheT1Flag) {
  struct Case {
    Bytes atr;
    uint8_t t1;
  } cases[] = {{B({0x3B, 0x80, 0x81, 0x31}), 1}, {B({0x3B, 0x60, 0x00, 0x00}), 0}};
  for (const Case& c : cases) {
    terminal->Edit([&](wel32sim::State& s, wel32sim::Faults&) { s.atrs[0x0C] = c.atr; });
    // t1 starts at 9, which is neither expected result, so the call has to write it even when the
    // flag is 0.
    unsigned char n = 0, atr[64], t1 = 9;
    EXPECT_EQ(W(dc_cpureset)(handle, 3, 1, 3, &n, atr, &t1), 0);
    EXPECT_EQ(n, c.atr.size());
    EXPECT_EQ(t1, c.t1);
    char text[140] = {};
    EXPECT_EQ(W(dc_cpureset_hex)(handle, 3, 1, 3, &n, text, &t1), 0);
    EXPECT_EQ(std::string(text).size(), 2 * c.atr.size());
  }
  terminal->Edit([](wel32sim::State& s, wel32sim::Faults&) { s.atrs.clear(); });
  unsigned char n = 0, atr[64], t1 = 0;
  // The terminal's status byte comes back negated and otherwise unchanged. The DC_ICC functions
  // map a missing card to their own code, -2.
  EXPECT_EQ(W(dc_cpureset)(handle, 3, 1, 3, &n, atr, &t1), -0x86) << "as is";
  EXPECT_EQ(W(dc_check_cpu)(handle), -0x86);
}

TEST_F(Wel32Card, IccSlotsAndApdus) {
  // Eighteen data bytes and then SW1 SW2. DC_ICC_ApduCommand hands these out separately: the
  // length becomes 18 and 90 00 becomes the return value, 0x9000 = 36864.
  Bytes answer(18, 0x6F);
  answer.push_back(0x90);
  answer.push_back(0x00);
  terminal->Edit([&](wel32sim::State& s, wel32sim::Faults&) {
    s.atrs[0x0E] = B({0x3B, 0x60, 0x00, 0x00});
    // Keyed by the five bytes that reach the card, not by the four the caller passes.
    s.apduAnswers["0084000000"] = answer;
  });
  unsigned char atr[64], n = 0;
  terminal->ClearJournal();
  EXPECT_EQ(W(DC_ICC_Reset)(handle, 3, atr, &n), 0);
  EXPECT_EQ(n, 4);
  auto sent = SentCommands(*terminal);
  ASSERT_GE(sent.size(), 3u);  // the probe, the slot, the reset
  // Slot 3 is sent as 0x0E. Indexing from the end keeps these checks independent of how many
  // commands come before the slot selection.
  EXPECT_EQ(sent[sent.size() - 2].data, B({0x0E}));
  EXPECT_EQ(sent.back().data, B({2, 1, 3}));

  const unsigned char apdu[] = {0x00, 0x84, 0x00, 0x00};
  unsigned char response[300];
  int length = 0;
  terminal->ClearJournal();
  EXPECT_EQ(W(DC_ICC_ApduCommand)(handle, 3, apdu, 4, response, &length), 36864);
  EXPECT_EQ(length, 18);
  // A bare four-byte header gets a zero byte appended, so the length sent is 5.
  EXPECT_EQ(SentCommands(*terminal).back().data, B({0x0E, 5, 0x00, 0x84, 0x00, 0x00, 0x00}));

  terminal->ClearJournal();
  EXPECT_EQ(W(DC_ICC_ApduCommand_pps)(handle, 3, apdu, 9, response, &length), 0x9000);
  // The pps variant sends the header as it is, with length 4, although 9 was passed.
  EXPECT_EQ(SentCommands(*terminal).back().data, B({0x0E, 4, 0x00, 0x84, 0x00, 0x00}));

  struct Case {
    const char* what;
    std::function<int()> call;
    int result;
    bool sends;  // beyond the handle check's probe
  };
  unsigned char big[300] = {};
  // These rows rely on the state set above: slot 3 has a card and slot 2 has none. Argument errors
  // (-5 for the slot, -6 for the APDU length) must be found before anything is sent to the card.
  const Case cases[] = {
      {"slot 6 reset", [&] { return W(DC_ICC_Reset)(handle, 6, atr, &n); }, -5, false},
      {"slot 0 apdu", [&] { return W(DC_ICC_ApduCommand)(handle, 0, apdu, 4, response, &length); }, -5, false},
      {"300-byte apdu", [&] { return W(DC_ICC_ApduCommand)(handle, 3, big, 300, response, &length); }, -6, false},
      {"slot 6 insert", [&] { return W(DC_ICC_CardInsert)(handle, 6); }, -5, false},
      {"no card in slot 2", [&] { return W(DC_ICC_Reset)(handle, 2, atr, &n); }, -2, true},
      {"no card to insert", [&] { return W(DC_ICC_CardInsert)(handle, 2); }, -2, true},
      {"card in slot 3", [&] { return W(DC_ICC_CardInsert)(handle, 3); }, 0, true},
      {"bad handle", [&] { return W(DC_ICC_Reset)(12, 1, atr, &n); }, -10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    terminal->ClearJournal();
    EXPECT_EQ(c.call(), c.result);
    size_t commands = SentCommands(*terminal).size();
    // The handle check may itself send one probe, so a single command does not count as traffic
    // for the call.
    if (c.sends)
      EXPECT_GT(commands, 1u);
    else
      EXPECT_LE(commands, 1u);
  }

  terminal->Edit([](wel32sim::State& s, wel32sim::Faults&) { s.apduAnswers["0084000000"] = B({0x90}); });
  EXPECT_EQ(W(DC_ICC_ApduCommand)(handle, 3, apdu, 4, response, &length), -3) << "an answer without SW1 SW2";
  terminal->Edit([](wel32sim::State&, wel32sim::Faults& f) { f.refuse[0x32] = 0x8F; });
  EXPECT_EQ(W(DC_ICC_ApduCommand)(handle, 3, apdu, 4, response, &length), -4);
  // Assigning the whole map drops the 0x32 refusal set just before, leaving only the reset command
  // refused.
  terminal->Edit([](wel32sim::State&, wel32sim::Faults& f) { f.refuse = {{0x31, 0xC0}}; });
  EXPECT_EQ(W(DC_ICC_Reset)(handle, 3, atr, &n), -9);
}

// Three commands are expected: the handle check's probe, the selection of slot 2 as 0x0D, and the
// power-down 0x34. A refused power-down gives -3, and so does slot 7, where DC_ICC_Reset and
// DC_ICC_ApduCommand answer -5 for a slot out of range.
TEST_F(Wel32Card, IccPowerOffPowersTheCardDown) {
  terminal->ClearJournal();
  EXPECT_EQ(W(DC_ICC_PowerOff)(handle, 2), 0);
  auto sent = SentCommands(*terminal);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[1].command, 0x30);
  EXPECT_EQ(sent[1].data, B({0x0D}));
  EXPECT_EQ(sent[2].command, 0x34);
  terminal->Edit([](wel32sim::State&, wel32sim::Faults& f) { f.refuse[0x34] = 0x01; });
  EXPECT_EQ(W(DC_ICC_PowerOff)(handle, 2), -3);
  EXPECT_EQ(W(DC_ICC_PowerOff)(handle, 7), -3);
}

}  // namespace
}  // namespace wel32test
