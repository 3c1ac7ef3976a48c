// Winsock names over BSD sockets, on loopback.
#include <w32/error.h>
#include <w32/net.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "net_test_util.h"

namespace {

namespace ws = w32::winsock;

// Checks Winsock-style calls on real loopback sockets, both their results and the WSA error
// numbers they leave behind. The fixture wraps each of its tests in one WSAStartup and one
// WSACleanup, because socket calls are refused while the startup count is zero. Pair hands a test
// two connected sockets, which the test closes itself. The startup test stays outside the fixture
// so that it can begin with nothing started.
class Winsock : public ::testing::Test {
 protected:
  void SetUp() override {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(2, 2));
  }
  void TearDown() override { EXPECT_EQ(WSACleanup(), 0); }

  static sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    a.sin_port = htons(port);
    return a;
  }

  // A connected pair through a listener of our own.
  void Pair(SOCKET* client, SOCKET* server) {
    SOCKET listener = ws::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_NE(listener, INVALID_SOCKET);
    // Port 0 lets the system pick a free port, which getsockname then writes back into the same
    // address for the client to use.
    sockaddr_in a = Loopback(0);
    ASSERT_EQ(ws::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    ASSERT_EQ(ws::listen(listener, 1), 0);
    int len = sizeof(a);
    ASSERT_EQ(ws::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len), 0);
    *client = ws::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // Completes before accept is called, because the listener's backlog holds the connection. That
    // is why one thread is enough.
    ASSERT_EQ(ws::connect(*client, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    *server = ws::accept(listener, nullptr, nullptr);
    ASSERT_NE(*server, INVALID_SOCKET);
    closesocket(listener);
  }
};

TEST(WinsockStartup, CountsAndRefusesCallsBeforeStart) {
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  EXPECT_EQ(ws::socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  WSADATA data;
  // A refused start doesn't count. The two that succeed afterwards need two cleanups, and the
  // third cleanup fails. A request for 3.0 is met with 2.2.
  EXPECT_EQ(WSAStartup(MAKEWORD(0, 0), &data), WSAVERNOTSUPPORTED);
  EXPECT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
  EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
  EXPECT_EQ(WSAStartup(MAKEWORD(3, 0), &data), 0);
  EXPECT_EQ(data.wVersion, MAKEWORD(2, 2));
  EXPECT_EQ(WSACleanup(), 0);
  EXPECT_EQ(WSACleanup(), 0);
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
}

TEST_F(Winsock, ClosedPortIsRefused) {
  SOCKET s = ws::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a = Loopback(net_test::ClosedPort());
  EXPECT_EQ(ws::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
  EXPECT_EQ(GetLastError(), DWORD(WSAECONNREFUSED));
  // The host's own call answers through the same table.
  SOCKET t = ws::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  EXPECT_NE(::connect(int(t), reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
  EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
  closesocket(s);
  closesocket(t);
}

TEST_F(Winsock, SendReceiveTimeoutsAndNonBlocking) {
  SOCKET c = INVALID_SOCKET, s = INVALID_SOCKET;
  Pair(&c, &s);
  EXPECT_EQ(ws::send(c, "ping", 4, 0), 4);
  char buf[8];
  EXPECT_EQ(ws::recv(s, buf, sizeof(buf), 0), 4);

  DWORD ms = 50;
  // The timeout is a DWORD in milliseconds, as Winsock has it, not the timeval a BSD socket takes.
  ASSERT_EQ(ws::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof(ms)), 0);
  DWORD back = 0;
  int len = sizeof(back);
  ASSERT_EQ(ws::getsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<char*>(&back), &len), 0);
  EXPECT_GE(back, 50u);  // the kernel rounds up to its clock tick
  EXPECT_LT(back, 70u);
  EXPECT_EQ(ws::recv(s, buf, sizeof(buf), 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);

  fd_set set;
  FD_ZERO(&set);
  FD_SET(int(s), &set);
  timeval tv{0, 20000};
  EXPECT_EQ(ws::select(0, &set, nullptr, nullptr, &tv), 0);  // first argument ignored
  EXPECT_EQ(ws::send(c, "x", 1, 0), 1);
  // The select that timed out removed s from the set, so it has to be put back, and the wait time
  // is set again as well.
  FD_SET(int(s), &set);
  tv = {5, 0};
  EXPECT_EQ(ws::select(0, &set, nullptr, nullptr, &tv), 1);
  u_long pending = 0;
  ASSERT_EQ(ioctlsocket(s, FIONREAD, &pending), 0);
  EXPECT_EQ(pending, 1u);
  EXPECT_EQ(ws::recv(s, buf, 1, 0), 1);

  u_long on = 1;
  ASSERT_EQ(ioctlsocket(s, FIONBIO, &on), 0);
  // Returns at once with WSAEWOULDBLOCK, not WSAETIMEDOUT, although the 50 ms timeout is still
  // set.
  EXPECT_EQ(ws::recv(s, buf, sizeof(buf), 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

  // A peer that is gone: an error, never SIGPIPE.
  EXPECT_EQ(ws::shutdown(s, SD_BOTH), 0);
  closesocket(s);
  int rc = 0;
  // The first sends may still succeed, since the kernel accepts data before it learns that the
  // peer has gone. The limit of 50 keeps the loop finite.
  for (int i = 0; i < 50 && rc != SOCKET_ERROR; ++i) rc = ws::send(c, "data", 4, 0);
  EXPECT_EQ(rc, SOCKET_ERROR);
  EXPECT_TRUE(WSAGetLastError() == WSAECONNRESET || WSAGetLastError() == WSAECONNABORTED)
      << WSAGetLastError();
  closesocket(c);
}

TEST_F(Winsock, NonSocketsAreRefusedAndLeftOpen) {
  int fd = ::open("/dev/null", O_RDONLY);
  // The descriptor is valid but no socket, so the call must refuse it without closing it.
  EXPECT_EQ(closesocket(SOCKET(fd)), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  EXPECT_EQ(::close(fd), 0);  // still ours to close
  u_long v = 0;
  EXPECT_EQ(ioctlsocket(INVALID_SOCKET, FIONBIO, &v), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

}  // namespace
