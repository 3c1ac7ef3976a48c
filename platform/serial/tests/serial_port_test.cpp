// Serial ports on a pty: line settings as the slave's termios shows them,
// exclusive opens, the Windows read time-out rules, purging.
#include "pty_pair.h"

#include <w32/error.h>
#include <w32/fs.h>
#include <w32/serial.h>
#include <w32/sync.h>

#include <gtest/gtest.h>

#include <termios.h>

#include <chrono>
#include <thread>

namespace {

using serialtest::PtyPair;
using Clock = std::chrono::steady_clock;

// Each test gets a new pty with its slave side open as the port. TearDown closes the port before
// the pty member is destroyed, so the master side outlives the handle.
class SerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    port = CreateFileA(pty.path().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(port, INVALID_HANDLE_VALUE) << GetLastError();
  }
  void TearDown() override {
    // The handle can be invalid here when SetUp stopped early or a test's own reopening failed.
    if (port != INVALID_HANDLE_VALUE) CloseHandle(port);
  }
  void SetTimeouts(DWORD interval, DWORD multiplier, DWORD constant) {
    // The last two values apply to writes: no time per byte and 5000 ms in total. The tests vary
    // only the read rules.
    COMMTIMEOUTS t{interval, multiplier, constant, 0, 5000};
    ASSERT_TRUE(SetCommTimeouts(port, &t));
  }
  // Reads up to n bytes; the text read and the time it took.
  std::string ReadSome(DWORD n, long* ms) {
    std::string buf(n, '\0');
    DWORD got = 0;
    auto start = Clock::now();
    // A read that times out still counts as success; it shows only as a smaller byte count, which
    // is why the buffer is cut to `got` afterwards.
    EXPECT_TRUE(ReadFile(port, buf.data(), n, &got, nullptr));
    *ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    buf.resize(got);
    return buf;
  }
  PtyPair pty;
  HANDLE port = INVALID_HANDLE_VALUE;
};

// Checks the settings twice: in the termios that the pty holds, and in the DCB read back through
// the port.
TEST_F(SerialPortTest, LineSettingsReachTheSlaveTermios) {
  ASSERT_TRUE(SetupComm(port, 2048, 2048));
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  ASSERT_TRUE(GetCommState(port, &dcb));
  dcb.BaudRate = 9600;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = 1;
  dcb.fDtrControl = DTR_CONTROL_DISABLE;  // skipped on a pty, not refused
  dcb.fOutX = dcb.fInX = 0;
  ASSERT_TRUE(SetCommState(port, &dcb)) << GetLastError();

  termios t{};
  ASSERT_EQ(tcgetattr(pty.master(), &t), 0);  // the master reports its slave's settings
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  // No parity, one stop bit and no hardware flow control each show as a cleared flag.
  EXPECT_FALSE(t.c_cflag & (PARENB | CSTOPB | CRTSCTS));
  EXPECT_FALSE(t.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP));
  // With line editing, echo and signal characters off, bytes pass through unchanged and without
  // waiting for a newline.
  EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_FALSE(t.c_oflag & OPOST);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));

  DCB back{};
  ASSERT_TRUE(GetCommState(port, &back));
  EXPECT_EQ(back.BaudRate, 9600u);
  EXPECT_EQ(back.ByteSize, 8);
  // A pty has no DTR line, so this value cannot come from termios; the port has to remember what
  // was set.
  EXPECT_EQ(back.fDtrControl, static_cast<DWORD>(DTR_CONTROL_DISABLE));
}

// 250000 has no B constant in termios, yet it must be accepted and read back exactly, not rounded
// to a neighbouring rate.
TEST_F(SerialPortTest, RatesOutsideTheTableAndZero) {
  DCB dcb{};
  ASSERT_TRUE(GetCommState(port, &dcb));
  dcb.BaudRate = 250000;
  ASSERT_TRUE(SetCommState(port, &dcb)) << GetLastError();
  DCB back{};
  ASSERT_TRUE(GetCommState(port, &back));
  EXPECT_EQ(back.BaudRate, 250000u);

  dcb.BaudRate = 0;
  EXPECT_FALSE(SetCommState(port, &dcb));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A valid rate is put back first, so that the byte size of 9 is the only reason left for a
  // refusal.
  dcb.BaudRate = 9600;
  dcb.ByteSize = 9;
  EXPECT_FALSE(SetCommState(port, &dcb));
}

TEST_F(SerialPortTest, APortOpensOnceAlsoWithinOneProcess) {
  HANDLE again = CreateFileA(pty.path().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(again, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  ASSERT_TRUE(CloseHandle(port));
  // The new handle goes into the fixture's member so that TearDown closes it, and not the one
  // already closed above.
  port = CreateFileA(pty.path().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(port, INVALID_HANDLE_VALUE) << "the port is free once its handle is closed";
}

TEST_F(SerialPortTest, WritesReachTheOtherEnd) {
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(port, "D&C00046060", 11, &done, nullptr));
  EXPECT_EQ(done, 11u);
  EXPECT_EQ(pty.Receive(), "D&C00046060");
}

// Each case queues some bytes, asks for a number and checks both the text and the time taken. The
// total limit is multiplier times bytes asked plus constant: 20 * 10 + 100 gives 300 ms in the
// second case. The upper bounds are wide to allow for a loaded machine, while the lower ones sit a
// little under the nominal time.
TEST_F(SerialPortTest, ReadTimeoutRules) {
  struct Case {
    const char* what;
    DWORD interval, multiplier, constant;
    std::string waiting;  // bytes already at the port
    DWORD asked;
    std::string expect;
    long minMs, maxMs;
  };
  const Case cases[] = {
      {"total constant runs out", 0, 0, 300, "abc", 10, "abc", 250, 1500},
      {"total counts the multiplier", 0, 20, 100, "", 10, "", 250, 1500},
      {"all there returns at once", 0, 0, 3000, "abcdef", 6, "abcdef", 0, 500},
      {"interval ends a pause after data", 100, 0, 5000, "xy", 10, "xy", 60, 1500},
      {"MAXDWORD interval alone returns what is there", MAXDWORD, 0, 0, "q", 10, "q", 0, 200},
      {"MAXDWORD interval, empty port", MAXDWORD, 0, 0, "", 10, "", 0, 200},
      {"first byte wait returns at the first byte", MAXDWORD, MAXDWORD, 2000, "z", 10, "z", 0, 500},
      {"first byte wait runs out", MAXDWORD, MAXDWORD, 200, "", 10, "", 150, 1500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one port, so whatever an earlier case left behind is dropped before the new
    // bytes are sent.
    ASSERT_TRUE(PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR));
    SetTimeouts(c.interval, c.multiplier, c.constant);
    pty.Send(c.waiting);
    // Gives the bytes time to reach the port; the cases with a MAXDWORD interval and no constant
    // would otherwise return empty.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    long ms = 0;
    EXPECT_EQ(ReadSome(c.asked, &ms), c.expect);
    EXPECT_GE(ms, c.minMs);
    EXPECT_LE(ms, c.maxMs);
  }
}

// The 13 bytes come about 5 ms apart, far inside the 5000 ms interval, so the pauses between them
// must not lose or reorder anything.
TEST_F(SerialPortTest, BytesWrittenOneAtATimeArriveWhole) {
  SetTimeouts(5000, 0, 5000);
  std::thread writer([&] {
    for (char c : std::string("D&C0006000000")) {
      pty.Send(std::string(1, c));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  long ms = 0;
  std::string got;
  while (got.size() < 13) {
    // Asks only for what is still missing, so the last read ends when the text is complete instead
    // of waiting for a time-out.
    std::string part = ReadSome(static_cast<DWORD>(13 - got.size()), &ms);
    // An empty read means the time-out ran out; leaving the loop lets the test fail on the
    // comparison instead of running on.
    if (part.empty()) break;
    got += part;
  }
  // Joined before the check, since destroying a thread that is still joinable ends the program.
  writer.join();
  EXPECT_EQ(got, "D&C0006000000");
}

TEST_F(SerialPortTest, PurgeDropsStaleInput) {
  pty.Send("stale");
  // The stale bytes must have arrived before the purge, or they could turn up after it and be read
  // along with the new ones.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  ASSERT_TRUE(PurgeComm(port, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR));
  pty.Send("new");
  SetTimeouts(0, 0, 300);
  long ms = 0;
  // Ten bytes are asked for and three come, so this read lasts the full 300 ms, long enough for
  // leftover input to show up.
  EXPECT_EQ(ReadSome(10, &ms), "new");
  // 0x100 is none of the four purge flags, and an unknown flag is refused.
  EXPECT_FALSE(PurgeComm(port, 0x100));
}

TEST_F(SerialPortTest, TimeoutsReadBackAndCallsOnOtherHandles) {
  COMMTIMEOUTS t{5000, 0, 5000, 0, 5000}, back{};
  ASSERT_TRUE(SetCommTimeouts(port, &t));
  ASSERT_TRUE(GetCommTimeouts(port, &back));
  EXPECT_EQ(back.ReadIntervalTimeout, 5000u);
  EXPECT_EQ(back.WriteTotalTimeoutConstant, 5000u);

  // An event is a valid handle of another kind, so the serial calls must check what a handle
  // refers to and not only that it is open.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DCB dcb{};
  EXPECT_FALSE(GetCommState(event, &dcb));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(PurgeComm(event, PURGE_RXCLEAR));
  CloseHandle(event);
}

}  // namespace
