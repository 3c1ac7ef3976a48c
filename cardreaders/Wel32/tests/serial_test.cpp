// The serial exchange on a pty: line settings, replies that trickle in,
// stale input, silence, and the stripe read's longer time-out.
#include "wel32_fixture.h"

#include <w32/error.h>
#include <w32/serial.h>
#include <w32/sync.h>

#include <termios.h>

#include <thread>

#include <chrono>

namespace wel32test {
namespace {

using Wel32Serial = SerialTest;

// The library returns a serial port's Win32 handle as a plain int. Widening it back lets the tests
// ask the w32 layer about the very port the library opened.
HANDLE PortOf(int handle) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(handle)); }

TEST_F(Wel32Serial, TheSlaveIsRaw8N1WithoutFlowControl) {
  HANDLE again = CreateFileA(pty.path().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(again, INVALID_HANDLE_VALUE) << "the library holds the port exclusively";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  termios line{};
  ASSERT_TRUE(pty.LineSettings(&line));
  EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  // With these bits clear there is no parity, a single stop bit and no hardware flow control. The
  // same settings are read again below through GetCommState, so both the terminal line and the
  // Win32 view must agree.
  EXPECT_FALSE(line.c_cflag & (PARENB | CSTOPB | CRTSCTS));
  EXPECT_FALSE(line.c_iflag & (IXON | IXOFF));
  EXPECT_FALSE(line.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_FALSE(line.c_oflag & OPOST);
  EXPECT_EQ(cfgetospeed(&line), static_cast<speed_t>(B115200));
  COMMTIMEOUTS t{};
  ASSERT_TRUE(GetCommTimeouts(PortOf(handle), &t));
  EXPECT_EQ(t.ReadIntervalTimeout, 5000u);
  EXPECT_EQ(t.ReadTotalTimeoutConstant, 5000u);
  // A zero multiplier keeps the total read time-out at 5000 ms however many bytes a read asks for.
  EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 0u);
  EXPECT_EQ(t.WriteTotalTimeoutConstant, 5000u);
  DCB dcb{};
  ASSERT_TRUE(GetCommState(PortOf(handle), &dcb));
  EXPECT_EQ(dcb.BaudRate, 115200u);
  EXPECT_EQ(dcb.ByteSize, 8);
  EXPECT_EQ(dcb.Parity, NOPARITY);
  EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
  EXPECT_EQ(dcb.fOutX, 0u);
  EXPECT_EQ(dcb.fInX, 0u);
  EXPECT_EQ(dcb.fDtrControl, static_cast<DWORD>(DTR_CONTROL_DISABLE));
}

// With the reply split into single bytes, the exchange has to go on reading until the frame is
// complete. The second call shows that nothing of the first reply is left over to upset the next
// one.
TEST_F(Wel32Serial, AReplyWrittenOneByteAtATimeArrivesWhole) {
  terminal->Edit([](wel32sim::State&, wel32sim::Faults& f) { f.byteAtATime = true; });
  unsigned char block[16] = {};
  EXPECT_EQ(W(dc_read)(handle, 5, block), 0);
  EXPECT_EQ(block[0], 5);
  char version[32] = {};
  EXPECT_EQ(W(dc_getver)(handle, version), 0);
  EXPECT_STREQ(version, "0123");
}

TEST_F(Wel32Serial, StaleBytesBeforeARequestArePurged) {
  pty.Inject("D&C0006000102" "03");  // an old reply nobody read
  // Gives the injected bytes time to reach the port's input. If the request went out first, they
  // could arrive after the purge and be taken for the reply.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  char version[32] = {};
  EXPECT_EQ(W(dc_getver)(handle, version), 0);
  EXPECT_STREQ(version, "0123");
}

TEST_F(Wel32Serial, ASilentTerminalFailsAfterFiveSeconds) {
  terminal->Edit([](wel32sim::State&, wel32sim::Faults& f) { f.silent = true; });
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(W(dc_beep)(handle, 10), -1);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  // The lower bound leaves 100 ms of slack under the five-second time-out. The upper one stays
  // below ten seconds, so a second full wait, such as a repeated request, would fail the test.
  EXPECT_GE(ms, 4900);
  EXPECT_LT(ms, 9000);
}

TEST_F(Wel32Serial, TheStripeReadWaitsLongerAndRestoresTheTimeout) {
  // The reply takes 5.5 s, past the port's 5 s; 5 seconds of swipe allow 6.
  terminal->Edit([](wel32sim::State&, wel32sim::Faults& f) { f.delayMs = 5500; });
  unsigned char t1[128], t2[128], t3[128];
  unsigned int l1 = 0, l2 = 0, l3 = 0;
  ASSERT_EQ(W(dc_readmagcardall)(handle, 5, t1, &l1, t2, &l2, t3, &l3), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(t2), l2), ";6222000011112222=2812?");
  EXPECT_EQ(l3, 0u);
  EXPECT_EQ(SentCommands(*terminal).back().data, B({5}));
  // The longer wait must last for this one read only; left in place, it would also delay the
  // failure of every later command on the port.
  COMMTIMEOUTS t{};
  ASSERT_TRUE(GetCommTimeouts(PortOf(handle), &t));
  EXPECT_EQ(t.ReadIntervalTimeout, 5000u);
  EXPECT_EQ(t.ReadTotalTimeoutConstant, 5000u);
}

TEST_F(Wel32Serial, TheIdentityWriteKeepsTheTerminalInStep) {
  // The length counts hex digits, not bytes: 22 digits make the 11 bytes compared below, which is
  // also the longest identity accepted.
  EXPECT_EQ(W(dc_setID)(handle, "0102030405060708090A0B", 22), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  char version[32] = {};
  // A correct version here shows that the identity write left no bytes behind that this call would
  // read as its own reply.
  EXPECT_EQ(W(dc_getver)(handle, version), 0);
  EXPECT_EQ(terminal->state().id, B({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(W(dc_setID)(handle, "0102030405060708090A0B0C", 24), -1) << "beyond 11 bytes";
  EXPECT_EQ(W(dc_setID)(handle, "010", 3), -1) << "odd";
  EXPECT_EQ(W(dc_setID)(9999, "0102", 4), -1);
}

}  // namespace
}  // namespace wel32test
