// The terminal keyboard and the external PIN pad against the simulated
// pad behind 0x17: the bytes of each operation, PIN entry and the PIN
// blocks opened with the settings beside the library.
#include "wel32_fixture.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace wel32test {
namespace {

// The pad bytes (after the wait byte) and wait of every 0x17 request.
struct PadStep {
  uint8_t wait;
  Bytes bytes;
};
// Reads the journal as it stands, so steps[0] is the first pad request since the last
// ClearJournal. The first data byte becomes the wait and the rest the pad bytes; requests with no
// data are skipped, which keeps s.data[0] valid.
std::vector<PadStep> PadSteps(const Terminal& t) {
  std::vector<PadStep> out;
  for (const Sent& s : SentCommands(t))
    if (s.command == 0x17 && !s.data.empty()) out.push_back({s.data[0], Bytes(s.data.begin() + 1, s.data.end())});
  return out;
}

// Head bytes, then the text unchanged, then CR LF. A head of 1B 49 30 31 with twelve digits gives
// 4 + 12 + 2 = 18 bytes.
Bytes Seq(std::initializer_list<uint8_t> head, const std::string& middle = "") {
  Bytes b(head);
  b.insert(b.end(), middle.begin(), middle.end());
  b.push_back(0x0D);
  b.push_back(0x0A);
  return b;
}

class PinPadTest : public UsbTest {
 protected:
  void Pad(const std::function<void(wel32sim::PinPad&)>& edit) {
    terminal->Edit([&](wel32sim::State& s, wel32sim::Faults&) { edit(s.pad); });
  }
};

TEST_F(PinPadTest, PresenceCheckAndReset) {
  // The one-character answer "O" covers a reply cut short: it fails with -1 just as the wrong
  // answer "ER" does.
  struct Case {
    const char* answer;
    int want;
  } cases[] = {{"OK", 0}, {"ER", -1}, {"O", -1}};
  for (const auto& c : cases) {
    Pad([&](wel32sim::PinPad& p) { p.presenceAnswer = c.answer; });
    unsigned char out[8] = {0};
    EXPECT_EQ(W(SD_GetPanTrack)(handle, 53, nullptr, 0, out, 1), c.want) << c.answer;
  }
  // The last case left the answer at "O", which has to be put back before the keyboard set-up
  // runs. Clearing the journal then drops the requests of the three checks, so the count of two
  // below belongs to DC_outkeyboard_init alone.
  Pad([](wel32sim::PinPad& p) { p.presenceAnswer = "OK"; });
  terminal->ClearJournal();
  EXPECT_EQ(W(DC_outkeyboard_init)(handle), 0);
  auto steps = PadSteps(*terminal);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].wait, 1);
  EXPECT_EQ(steps[0].bytes, B({0x89}));
  EXPECT_EQ(steps[1].wait, 20);
  EXPECT_EQ(steps[1].bytes, B({0x1B, 0x52, 0x0D, 0x0A}));
}

TEST_F(PinPadTest, OperationsSendTheirBytes) {
  unsigned char key16[16] = {0xAF, 0x09, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC,
                             0xDE, 0xF0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
  unsigned char out[256];
  EXPECT_EQ(W(SD_GetPanTrack)(handle, 55, key16, 16, out, 5), 0);
  auto steps = PadSteps(*terminal);
  ASSERT_EQ(steps.size(), 1u);
  // Each key byte travels as two bytes, one per half, each half added to 0x30. AF becomes 3A 3F
  // (not the letters 'A' and 'F') and 09 becomes 30 39. Sixteen key bytes therefore make 32, which
  // with the four head bytes and two at the end gives 38.
  ASSERT_EQ(steps[0].bytes.size(), 38u);
  EXPECT_EQ(Bytes(steps[0].bytes.begin(), steps[0].bytes.begin() + 8),
            B({0x1B, 0x4D, 0x30, 0x30, 0x3A, 0x3F, 0x30, 0x39}));
  EXPECT_EQ(steps[0].wait, 5);

  terminal->ClearJournal();
  EXPECT_EQ(W(SD_GetPanTrack)(handle, 105, key16, 8, out, 5), 0);
  steps = PadSteps(*terminal);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].bytes, Seq({0x1B, 0x41, 0x30, 0x31, 0x30, 0x30}));
  // The 8-byte key takes 16 bytes in the same split form: 6 + 16 + 2 = 24.
  EXPECT_EQ(steps[1].bytes.size(), 24u);
  EXPECT_EQ(Bytes(steps[1].bytes.begin(), steps[1].bytes.begin() + 6), B({0x1B, 0x53, 0x30, 0x31, 0x30, 0x30}));

  // Operation 10: the 12 account digits at positions 18 to 29.
  terminal->ClearJournal();
  // Positions count from 1: the 18th digit is the 8 and the 29th the 9, so the pad gets
  // "890123456789" and the 30th digit, the final 0, stays out.
  std::string account = "123456789012345678901234567890";
  memset(out, '#', sizeof out);
  EXPECT_EQ(W(SD_GetPanTrack)(handle, 10, reinterpret_cast<unsigned char*>(&account[0]), 30, out, 9), 0);
  steps = PadSteps(*terminal);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].bytes, Seq({0x1B, 0x41, 0x30, 0x30, 0x30, 0x30}));
  EXPECT_EQ(steps[1].bytes, Seq({0x1B, 0x49, 0x30, 0x31}, "890123456789"));
  // Takes one byte more than the result, so the '#' filled in beforehand must turn up at index 16.
  // An index below 16 would mean a short or non-hex result, and no match at all would mean a
  // seventeenth digit.
  std::string text(reinterpret_cast<char*>(out), 17);
  EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF"), 16u);  // 16 digits, no terminator

  // Fewer than 12 account digits, and an operation outside the table: nothing is sent.
  terminal->ClearJournal();
  // The two calls differ in their result: the short account fails with -1, while the unknown
  // operation returns 0 although no request went out.
  EXPECT_EQ(W(SD_GetPanTrack)(handle, 10, reinterpret_cast<unsigned char*>(&account[0]), 11, out, 9), -1);
  EXPECT_EQ(W(SD_GetPanTrack)(handle, 77, nullptr, 0, out, 9), 0);
  EXPECT_TRUE(PadSteps(*terminal).empty());
}

TEST_F(PinPadTest, PasswordEntryByType) {
  // Types 0 and 1 share the entry byte 0x82. The wait passes through up to 30 and is cut to 30
  // above that, so 45 and 200 both arrive as 30.
  struct Case {
    int type;
    unsigned char wait;
    uint8_t entryByte, sentWait;
  } cases[] = {{1, 10, 0x82, 10}, {2, 10, 0x81, 10}, {3, 30, 0x84, 30}, {4, 45, 0x85, 30}, {0, 200, 0x82, 30}};
  for (const auto& c : cases) {
    terminal->ClearJournal();
    char pin[16];
    memset(pin, '#', sizeof pin);
    ASSERT_EQ(W(SD_GetPassword)(handle, c.type, c.wait, pin), 0) << c.type;
    // Compares seven characters to show that six digits are written with no zero after them; the
    // '#' in the seventh place must survive.
    EXPECT_EQ(std::string(pin, 7), "123456#") << c.type;
    auto steps = PadSteps(*terminal);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].wait, 2);
    EXPECT_EQ(steps[1].bytes, B({c.entryByte})) << c.type;
    EXPECT_EQ(steps[1].wait, c.sentWait) << c.type;
  }
  // The two functions report the same trouble differently: a refused entry is -39 from
  // SD_GetPassword and -82 from DC_GetPassword, and a pad that has gone away is -38 and -1.
  Pad([](wel32sim::PinPad& p) { p.entryRefused = true; });
  char pin[16] = {0};
  EXPECT_EQ(W(SD_GetPassword)(handle, 1, 10, pin), -39);
  EXPECT_EQ(W(DC_GetPassword)(handle, 0, 0, 10, pin), -82);
  Pad([](wel32sim::PinPad& p) { p.present = false; });
  EXPECT_EQ(W(SD_GetPassword)(handle, 1, 10, pin), -38);
  EXPECT_EQ(W(DC_GetPassword)(handle, 0, 0, 10, pin), -1);
}

TEST_F(PinPadTest, TwoEntries) {
  char pin[16];
  Pad([](wel32sim::PinPad& p) { p.entries = {"2468", "2468"}; });
  ASSERT_EQ(W(SD_GetPassword_Two)(handle, 10, pin), 0);
  EXPECT_STREQ(pin, "2468");
  Pad([](wel32sim::PinPad& p) { p.entries = {"2468", "1357"}; });
  // Two entries that differ must leave the caller's buffer as it was, so it holds a known text
  // before the call.
  strcpy(pin, "kept");
  EXPECT_EQ(W(SD_GetPassword_Two)(handle, 10, pin), -40);
  EXPECT_STREQ(pin, "kept");
}

TEST_F(PinPadTest, PinBlocksOpenedWithTheSettings) {
  struct Case {
    const char* typed;
    int want;
    // A std::string with an explicit length, because the expected bytes contain a zero. For "1234"
    // the seven bytes are the digits, one zero and two untouched '#'. Six digits get no zero, and
    // seven digits are refused with the buffer left alone.
    std::string pin;
  } cases[] = {
      {"123456", 0, "123456##"},
      {"987654", 0, "987654##"},
      {"1234", 0, std::string("1234\0##", 7)},
      {"12345", 0, std::string("12345\0#", 7)},
      {"1234567", -82, "########"},
  };
  for (const auto& c : cases) {
    Pad([&](wel32sim::PinPad& p) { p.pin = c.typed; });
    terminal->ClearJournal();
    char pin[8];
    memset(pin, '#', sizeof pin);
    EXPECT_EQ(W(DC_GetPassword1)(handle, 0, 0, 10, pin), c.want) << c.typed;
    EXPECT_EQ(std::string(pin, c.pin.size()), c.pin) << c.typed;
    // The account digits of the setting went to the pad; the key never did.
    EXPECT_EQ(terminal->state().pad.account, "000000000000");
    for (const std::string& line : terminal->Journal()) EXPECT_EQ(line.find("7316942850617283"), std::string::npos);
  }
  Pad([](wel32sim::PinPad& p) { p.pin = "123456"; });
  unsigned char opened[16];
  memset(opened, '#', sizeof opened);
  // Unlike DC_GetPassword1, this call fills eight bytes: the six digits and two zeros. The ninth
  // byte must still be '#'.
  EXPECT_EQ(W(DC_GetPassword2)(handle, 0, 0, 10, reinterpret_cast<char*>(opened)), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(opened), 9), std::string("123456\0\0#", 9));
}

// The account digits enter the PIN block: with an account setting other
// than zeros, the 12 digits before the last one go to the pad, which forms
// its block with them, and opening the block gives the typed PIN back only
// when the library takes the same digits out again. A copy of the library
// in a folder of its own reads the settings beside it.
class PinBlockAccounts : public ::testing::Test {
 protected:
  // Both output streams are temporaries that close at the end of their statement, so the library
  // copy and its settings are complete on disk before the load. The settings have to be written
  // first, since the library reads them from its own folder.
  void Open(const std::string& account) {
    const std::string folder = ck_test::MakeTempDir("pinblock");
    {
      std::ifstream in(ck_test::BinDir() + "/libWel32.so", std::ios::binary);
      std::ofstream(folder + "/libWel32.so", std::ios::binary) << in.rdbuf();
    }
    std::ofstream(folder + "/Wel32.ini") << "[PinPad]\nPinBlockKey=7316942850617283\nAccountNumber=" << account << "\n";
    lib = std::make_unique<Loaded>(folder + "/libWel32.so");
    ASSERT_TRUE(lib->ok()) << lib->error();
    ASSERT_EQ(lib->Get<decltype(&DC_CardReader_Open)>("DC_CardReader_Open")(&handle, "AUTO"), 0);
  }
  // Runs both from the test body after each account and from the framework at the end; the check
  // for a null lib makes the last run harmless after the body has reset it.
  void TearDown() override {
    if (lib) lib->Get<decltype(&DC_CardReader_Close)>("DC_CardReader_Close")(handle);
  }
  // The order of these members matters: plugged is built from terminal, and lib, declared after
  // both, is destroyed first, so the library goes while its device is still plugged in.
  std::shared_ptr<Terminal> terminal = std::make_shared<Terminal>();
  PluggedHid plugged{terminal};
  std::unique_ptr<Loaded> lib;
  int handle = 0;
};

TEST_F(PinBlockAccounts, TheAccountDigitsEnterTheBlock) {
  struct Case {
    const char* account;
    const char* sent;  // the 12 digits at positions 18 to 29
    const char* typed;
    // The shorter PIN includes its closing zero in the comparison; the six-digit one has none to
    // compare.
    std::string pin;
  } cases[] = {
      {"123456789012345678901234567890", "890123456789", "123456", "123456"},
      {"000000000000000006222012345670", "622201234567", "4321", std::string("4321\0", 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.account);
    Open(c.account);
    terminal->Edit([&](wel32sim::State& s, wel32sim::Faults&) { s.pad.pin = c.typed; });
    char pin[8];
    memset(pin, '#', sizeof pin);
    EXPECT_EQ(lib->Get<decltype(&DC_GetPassword1)>("DC_GetPassword1")(handle, 0, 0, 10, pin), 0);
    EXPECT_EQ(std::string(pin, c.pin.size()), c.pin);
    EXPECT_EQ(terminal->state().pad.account, c.sent);
    // The handle is closed before the library is let go, because closing calls into that library.
    // The next round then opens a new copy with its own account setting.
    TearDown();
    lib.reset();
  }
}

TEST_F(PinPadTest, NoPadAtOpen) {
  W(DC_CardReader_Close)(handle);
  Pad([](wel32sim::PinPad& p) { p.present = false; });
  ASSERT_EQ(W(DC_CardReader_Open)(&handle, "AUTO"), 0);
  // The pad comes back only after the open, and PIN entry still fails with -84. The state found at
  // open decides, so a pad attached later needs a new open.
  Pad([](wel32sim::PinPad& p) { p.present = true; });
  char pin[16];
  EXPECT_EQ(W(DC_GetPassword)(handle, 0, 0, 10, pin), -84);
}

TEST_F(PinPadTest, TerminalKeyboard) {
  EXPECT_EQ(W(dc_outkeyboard_init)(handle, 3), 0);
  char text[32];
  memset(text, '#', sizeof text);
  EXPECT_EQ(W(dc_inkeybord_read)(handle, 1, text), 0);
  // dc_inkeybord_read leaves its six digits without a closing zero, as the '#' shows, whereas
  // DC_IFD_GetInputPass below returns a length and a terminated text.
  EXPECT_EQ(std::string(text, 7), "654321#");
  unsigned char length = 0;
  EXPECT_EQ(W(DC_IFD_GetInputPass)(handle, 1, &length, text), 0);
  EXPECT_EQ(length, 6);
  EXPECT_STREQ(text, "654321");
  EXPECT_EQ(W(dc_outkeybord_read)(handle, 1, text), 0);
  EXPECT_EQ(W(dc_getinputpass)(handle, 1, &length, text), -1);
  EXPECT_EQ(W(DC_IFD_outkeybord_reread)(handle, 1, text), 0);
  auto sent = SentCommands(*terminal);
  // Six calls leave four commands in the journal, so not every call sends one. The first carries
  // the argument 3 as its single data byte.
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].command, 0x70);
  EXPECT_EQ(sent[0].data, B({3}));
  EXPECT_EQ(sent[3].command, 0x71);
}

}  // namespace
}  // namespace wel32test
