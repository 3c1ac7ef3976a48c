// Opening by port number and by name, closing, DC_command's frames and the
// hex helpers, against simulated terminals.
#include "wel32_fixture.h"

#include <w32/serial.h>

#include <cstring>
#include <fstream>

namespace wel32test {
namespace {

using Wel32Usb = UsbTest;

TEST(Wel32Open, NamesOfThePortTable) {
  Loaded lib;
  ASSERT_TRUE(lib.ok()) << lib.error();
  struct Case {
    // The result tells the two failures apart: -8 is a name the table knows but cannot open here,
    // -9 a name it does not know. Matching is exact, so "com1" and "auto" count as unknown, and so
    // does "USB10".
    const char* name;
    int result;
  } refused[] = {{"COM1", -8}, {"LPT3", -8}, {"com1", -9}, {"USB10", -9}, {"auto", -9}, {"", -9}};
  int h = 0;
  for (const Case& c : refused) EXPECT_EQ(W(DC_CardReader_Open)(&h, c.name), c.result) << c.name;
  EXPECT_EQ(W(DC_CardReader_Open)(&h, "AUTO"), -8) << "no USB terminal";
}

TEST(Wel32Open, AutoAndUsb1ShareOneHandle) {
  Loaded lib;
  auto terminal = std::make_shared<Terminal>();
  PluggedHid plugged(terminal);
  int a = 0, b = 0, c = 0;
  ASSERT_EQ(W(DC_CardReader_Open)(&a, "AUTO"), 0);
  EXPECT_EQ(a, 180);
  // Drops the requests of the first open, so that the loop below sees only what the two repeated
  // opens sent.
  terminal->ClearJournal();
  ASSERT_EQ(W(DC_CardReader_Open)(&b, "AUTO"), 0);
  ASSERT_EQ(W(DC_CardReader_Open)(&c, "USB1"), 0);
  EXPECT_EQ(b, 180);
  EXPECT_EQ(c, 180);
  // Both returned the stored handle after its probe: no reopen.
  for (const Sent& s : SentCommands(*terminal)) EXPECT_EQ(s.command, 0x60);
  EXPECT_EQ(W(DC_CardReader_Close)(a), 0);
  // The first close emptied the slot, so the same number is no longer found and gives -10, like
  // the number -3 that was never stored.
  EXPECT_EQ(W(DC_CardReader_Close)(a), -10);
  EXPECT_EQ(W(DC_CardReader_Close)(-3), -10);
}

TEST(Wel32Open, Usb9NamesHandle188) {
  Loaded lib;
  PluggedHid plugged(std::make_shared<Terminal>());
  int h = 0;
  ASSERT_EQ(W(DC_CardReader_Open)(&h, "USB9"), 0);
  // USB names count up from 180: USB1 is 180, so USB9 is 180 + 8 = 188.
  EXPECT_EQ(h, 188);
  EXPECT_EQ(W(DC_CardReader_Close)(h), 0);
}

TEST(Wel32Open, UsbPortNumbersAndClosingTwice) {
  Loaded lib;
  auto terminal = std::make_shared<Terminal>();
  PluggedHid plugged(terminal);
  int h = W(dc_init)(117, 0);
  // USB port numbers start at 100 and their handles at 180, so port 117 gives 180 + 17 = 197.
  ASSERT_EQ(h, 197);
  EXPECT_EQ(W(dc_beep)(h, 100), 0);
  EXPECT_EQ(W(DC_exit_comm)(h), 0);
  // A closed USB handle is still told apart from one that never existed: the second close gives
  // -36, while 12345 below gives -1.
  EXPECT_EQ(W(DC_exit_comm)(h), -36);
  EXPECT_EQ(W(dc_beep)(h, 100), -1);
  uint8_t reply[16];
  int n = 0;
  EXPECT_EQ(W(DC_command)(h, 0x60, nullptr, 0, reply, &n), -39) << "a closed USB handle stays listed";
  EXPECT_EQ(W(DC_exit_comm)(12345), -1);
}

TEST(Wel32Open, NoUsbTerminal) {
  Loaded lib;
  // The port-number open reports a missing USB terminal as -39, where the open by name reports -8.
  EXPECT_EQ(W(dc_init)(100, 0), -39);
}

TEST(Wel32Open, ProductIdsAreTriedInOrder) {
  Loaded lib;
  auto t7004 = std::make_shared<Terminal>(), t7002 = std::make_shared<Terminal>(),
       t7003 = std::make_shared<Terminal>();
  // Plugged in with 7004 first, so the order of plugging cannot explain why 7002 is chosen.
  PluggedHid a(t7004, 0x7004), b(t7002, 0x7002);
  int h = W(dc_init)(100, 0);
  ASSERT_EQ(h, 180);
  // The handle number follows the port and says nothing of the product, so a beep is sent to see
  // which terminal's journal receives it.
  W(dc_beep)(h, 1);
  EXPECT_FALSE(t7002->Requests().empty()) << "7002 before 7004";
  EXPECT_TRUE(t7004->Requests().empty());
  EXPECT_EQ(W(dc_exit)(h), 0);
  PluggedHid c(t7003, 0x7003);
  h = W(dc_init)(101, 0);
  ASSERT_EQ(h, 181);
  W(dc_beep)(h, 1);
  EXPECT_FALSE(t7003->Requests().empty()) << "7003 first";
  EXPECT_EQ(W(dc_exit)(h), 0);
}

TEST(Wel32Open, SerialByPortNumberThroughTheComMap) {
  Loaded lib;
  auto terminal = std::make_shared<Terminal>();
  wel32sim::PtyTransport pty(terminal);
  std::string map = ck_test::MakeTempDir("com") + "/ports.txt";
  std::ofstream(map) << "COM1 = " << pty.path() << "\n";
  // Must be set before dc_init, which looks COM1 up through this map. Port number 0 stands for
  // COM1 and 1 for COM2.
  setenv("W32_COM_PORTS", map.c_str(), 1);
  int h = W(dc_init)(0, 9600);
  ASSERT_GT(h, 0);
  EXPECT_EQ(terminal->Requests().at(0), "D&C00046060") << "the open probes with the version";
  DCB dcb{};
  ASSERT_TRUE(GetCommState(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(h)), &dcb));
  EXPECT_EQ(dcb.BaudRate, 9600u);
  EXPECT_EQ(W(dc_exit)(h), 0);
  // Closing a serial handle twice gives -1, not the -36 of a USB handle.
  EXPECT_EQ(W(dc_exit)(h), -1);
  EXPECT_EQ(W(dc_init)(1, 9600), -1) << "COM2 is not mapped";
  unsetenv("W32_COM_PORTS");
}

TEST(Wel32Open, SerialPortThatDoesNotAnswer) {
  Loaded lib;
  auto terminal = std::make_shared<Terminal>();
  // The terminal answers the version probe with status 0x05, and the open returns that status
  // negated, -5.
  terminal->Edit([](wel32sim::State&, wel32sim::Faults& f) { f.refuse[0x60] = 0x05; });
  wel32sim::PtyTransport pty(terminal);
  EXPECT_EQ(W(DC_init_comm)(pty.path().c_str(), 9600), -5) << "the probe's result";
  EXPECT_EQ(W(DC_init_comm)(pty.path().c_str(), 0), -1);
  EXPECT_EQ(W(DC_init_comm)("/dev/does-not-exist", 9600), -1);
  terminal->Edit([](wel32sim::State&, wel32sim::Faults& f) { f.refuse.clear(); });
  // The port is held exclusively, so this open can succeed only if the refused one released it.
  // The next open fails for the same reason while h is still in use.
  int h = W(DC_init_comm)(pty.path().c_str(), 9600);
  EXPECT_GT(h, 0) << "the failed probe closed the port again";
  EXPECT_EQ(W(DC_init_comm)(pty.path().c_str(), 9600), -1) << "held by this process";
  W(DC_exit_comm)(h);
}

TEST_F(Wel32Usb, CommandFramesAndResults) {
  uint8_t reply[64];
  // The fill bytes and the odd starting length are there to show what a call writes. On success
  // both change; on the refusal further down both must stay as they were.
  std::memset(reply, 0xEE, sizeof reply);
  int n = -7;
  EXPECT_EQ(W(DC_command)(handle, 0x60, nullptr, 0, reply, &n), 0);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(reply[0], 0x01);
  const uint8_t data[] = {0x01, 0x02};
  EXPECT_EQ(W(DC_command_2)(handle, 0x21, data, 2, reply, &n), 0);
  ASSERT_EQ(terminal->Requests().size(), 2u);
  EXPECT_EQ(terminal->Requests()[0], "D&C00046060");
  // After the "D&C" mark come a four-digit count of the characters that follow, the command, the
  // data and a check byte. Here 21 01 02 22 is eight characters, and the check is the exclusive-or
  // 21 ^ 01 ^ 02 = 22.
  EXPECT_EQ(terminal->Requests()[1], "D&C000821010222");

  terminal->Edit([](wel32sim::State&, wel32sim::Faults& f) { f.refuse[0x60] = 0x83; });
  std::memset(reply, 0xEE, sizeof reply);
  n = -7;
  // The status byte is negated as an unsigned value: 0x83 is 131, hence -131.
  EXPECT_EQ(W(DC_command)(handle, 0x60, nullptr, 0, reply, &n), -131);
  EXPECT_EQ(reply[0], 0xEE);
  EXPECT_EQ(n, -7);

  struct Fault {
    const char* what;
    void (*set)(wel32sim::Faults&);
    int result;
  } faults[] = {
      {"bad check", [](wel32sim::Faults& f) { f.badCheck = true; }, -1},
      {"lower case", [](wel32sim::Faults& f) { f.lowerCase = true; }, 0},
      {"odd length", [](wel32sim::Faults& f) { f.oddLength = true; }, 0},
  };
  for (const Fault& f : faults) {
    terminal->Edit([&](wel32sim::State&, wel32sim::Faults& x) {
      // Clears the fault of the previous case, and at first the refusal set above, so that each
      // result comes from one fault alone.
      x = {};
      f.set(x);
    });
    EXPECT_EQ(W(dc_beep)(handle, 5), f.result) << f.what;
  }
  terminal->Edit([](wel32sim::State&, wel32sim::Faults& x) { x = {}; });
  EXPECT_EQ(W(DC_command)(4242, 0x60, nullptr, 0, reply, &n), -1);
}

TEST(Wel32Hex, TextHelpers) {
  Loaded lib;
  uint8_t bytes[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  // The count given and returned by a_hex is in bytes, so four digits give 2, while hex_a below
  // returns characters, 6 for three bytes.
  EXPECT_EQ(W(a_hex)("1b41", bytes, 2), 2);
  EXPECT_EQ(bytes[0], 0x1B);
  EXPECT_EQ(bytes[1], 0x41);
  bytes[0] = 0xEE;
  // A character that is not a hex digit makes the whole conversion return 0 and leaves the output
  // byte untouched. Text too short for the count also returns 0.
  EXPECT_EQ(W(a_hex)("1G", bytes, 1), 0);
  EXPECT_EQ(bytes[0], 0xEE);
  EXPECT_EQ(W(a_hex)("1", bytes, 1), 0);
  // Seven fill characters and the literal's own zero. The six digits leave the last 'x' and that
  // zero in place, so the text below still ends inside the array.
  char text[8] = "xxxxxxx";
  const uint8_t in[] = {0xAB, 0x01, 0xF0};
  EXPECT_EQ(W(hex_a)(in, text, 3), 6);
  EXPECT_EQ(std::string(text), "AB01F0x") << "no terminator";
}

}  // namespace
}  // namespace wel32test
