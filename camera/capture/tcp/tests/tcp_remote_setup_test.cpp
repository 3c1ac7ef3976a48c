// Set-up, states and waiting capture sizes of the frame-server source,
// against the loopback frame server.
#include "tcp_test_util.h"

#include <ck_sim/frame_sim_server.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

using tcptest::TestSource;

TEST(CTcpRemoteSetup, AddressPortAndStreamCode) {
  ck_sim::FrameSimServer server;
  TestSource source;
  EXPECT_EQ(source.GetState(), CTcpRemoteData::kCreated);
  ASSERT_EQ(source.SetupVideo(server.Address().c_str(), L"1", nullptr, nullptr, 0, 0), 0);
  EXPECT_EQ(source.GetState(), CTcpRemoteData::kSetUp);
  // The set-up only tried the connection; a query then carries code 11.
  EXPECT_TRUE(tcptest::WaitFor([&] { return server.connections() == 1; }));
  EXPECT_TRUE(server.Requests().empty());
  // No sizes were given to this server, so its list is empty and the count is 0; a failed exchange
  // would give -1.
  EXPECT_EQ(source.GetFormatCount(), 0);
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].type, ck_sim::kSizeListCommand);
  EXPECT_EQ(requests[0].streamCode, 11);

  // "3" stands for "13", which is no stream code; the state stays.
  EXPECT_EQ(source.SetupVideo(server.Address().c_str(), L"3", nullptr, nullptr, 0, 0), E_FAIL);
  // A refused set-up does not undo the earlier one: the source stays set up.
  EXPECT_EQ(source.GetState(), CTcpRemoteData::kSetUp);
  EXPECT_EQ(source.SetupVideo(server.Address().c_str(), nullptr, nullptr, nullptr, 0, 0), E_FAIL);
  EXPECT_EQ(source.SetupVideo(nullptr, L"0", nullptr, nullptr, 0, 0), E_FAIL);
  // Without a colon the port given before stays.
  EXPECT_EQ(source.SetupVideo(L"127.0.0.1", L"20", nullptr, nullptr, 0, 0), 0);
}

TEST(CTcpRemoteSetup, PortIs6000UntilASetUpGivesOne) {
  // Held by pointer so that the constructor can throw inside the try block while the server
  // outlives it. A port in use skips the test instead of failing it.
  std::unique_ptr<ck_sim::FrameSimServer> server;
  try {
    server = std::make_unique<ck_sim::FrameSimServer>(6000);
  } catch (const std::runtime_error&) {
    GTEST_SKIP() << "port 6000 is taken on this machine";
  }
  TestSource source;
  // The address has no colon and this source has had no earlier set-up, so only the default port
  // can lead it to the server on 6000.
  EXPECT_EQ(source.SetupVideo(L"127.0.0.1", L"0", nullptr, nullptr, 0, 0), 0);
  EXPECT_TRUE(tcptest::WaitFor([&] { return server->connections() == 1; }));
}

TEST(CTcpRemoteSetup, UnreachableOrBadServerFails) {
  uint16_t closedPort;
  {
    // This server exists just to obtain a port number. It is destroyed at the end of the block,
    // which leaves a port where nothing is expected to listen.
    ck_sim::FrameSimServer gone;
    closedPort = gone.port();
  }
  TestSource source;
  const std::wstring closed = L"127.0.0.1:" + std::to_wstring(closedPort);
  // Besides the closed port, the list has a host name in place of a numeric address, port 0, and
  // 70000, which is above the highest port number, 65535.
  const wchar_t* servers[] = {closed.c_str(), L"localhost:80", L"127.0.0.1:0", L"127.0.0.1:70000",
                              L""};
  for (const wchar_t* server : servers) {
    EXPECT_EQ(source.SetupVideo(server, L"0", nullptr, nullptr, 0, 0), E_FAIL) << server;
    // With no earlier successful set-up to fall back on, each failure leaves the source in its
    // first state.
    EXPECT_EQ(source.GetState(), CTcpRemoteData::kCreated);
  }
  // Run needs a successful set-up and refuses without one, whereas Stop succeeds even when there
  // is nothing to stop.
  EXPECT_FALSE(source.Run());
  EXPECT_TRUE(source.Stop());
  EXPECT_EQ(source.SetupVideo(std::wstring(300, L'1').c_str(), L"0", nullptr, nullptr, 0, 0),
            E_FAIL);
}

TEST(CTcpRemoteSetup, RunAndStopMoveTheState) {
  ck_sim::FrameSimServer server;
  TestSource source;
  EXPECT_FALSE(source.Run());
  ASSERT_EQ(source.SetupVideo(server.Address().c_str(), L"0", nullptr, nullptr, 0, 0), 0);
  ASSERT_TRUE(source.Run());
  EXPECT_EQ(source.GetState(), CTcpRemoteData::kRunning);
  EXPECT_TRUE(source.Run());  // already running
  EXPECT_TRUE(server.WaitForFramesSent(1, 5000));
  EXPECT_TRUE(source.Stop());
  EXPECT_EQ(source.GetState(), CTcpRemoteData::kSetUp);
  EXPECT_TRUE(source.Stop());
  // Running again after a stop.
  ASSERT_TRUE(source.Run());
  // The frames of the first run are already in the server's count, so the target is set relative
  // to it; waiting for 1 would pass at once.
  EXPECT_TRUE(server.WaitForFramesSent(server.framesSent() + 1, 5000));
  // A new set-up stops the reader first.
  ASSERT_EQ(source.SetupVideo(server.Address().c_str(), L"1", nullptr, nullptr, 0, 0), 0);
  EXPECT_EQ(source.GetState(), CTcpRemoteData::kSetUp);
}

TEST(CTcpRemoteSetup, PendingSizeIsSentAfterTheSetUp) {
  ck_sim::FrameSimServer server;
  TestSource source;
  // The result 1 means the size is held until a set-up; 0 is the result when it is sent at once.
  EXPECT_EQ(source.SetResolution(800, 600), 1);
  EXPECT_TRUE(server.Requests().empty());
  ASSERT_EQ(source.SetupVideo(server.Address().c_str(), L"0", nullptr, nullptr, 0, 0), 0);
  // Read without any wait, because the waiting size is exchanged before SetupVideo returns.
  auto sets = server.RequestsOfType(ck_sim::kSetSizeCommand);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].data, "800*600");
  EXPECT_EQ(server.FrameSize(), std::make_pair(800, 600));
  // Sent once: the next set-up has nothing waiting.
  ASSERT_EQ(source.SetupVideo(server.Address().c_str(), L"0", nullptr, nullptr, 0, 0), 0);
  EXPECT_EQ(server.RequestsOfType(ck_sim::kSetSizeCommand).size(), 1u);
}

TEST(CTcpRemoteSetup, PendingIndexIsSentAfterTheSetUpExceptIndexZero) {
  ck_sim::FrameSimServer server;
  server.SetSizes({{1600, 1200}, {1280, 960}, {640, 480}});
  {
    TestSource source;
    // Index 0 is accepted like any waiting index, yet the set-up sends nothing for it, not even a
    // size list request.
    EXPECT_EQ(source.SetResolutionIndex(0), 1);
    ASSERT_EQ(source.SetupVideo(server.Address().c_str(), L"0", nullptr, nullptr, 0, 0), 0);
    EXPECT_TRUE(server.Requests().empty());
  }
  TestSource source;
  EXPECT_EQ(source.SetResolution(100, 100), 1);
  EXPECT_EQ(source.SetResolutionIndex(2), 1);  // replaces the waiting size
  ASSERT_EQ(source.SetupVideo(server.Address().c_str(), L"0", nullptr, nullptr, 0, 0), 0);
  // An index must be turned into a size, so the list is asked for first. Index 2 is the third
  // entry, 640 by 480, and the replaced 100 by 100 is never sent.
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].type, ck_sim::kSizeListCommand);
  EXPECT_EQ(requests[1].type, ck_sim::kSetSizeCommand);
  EXPECT_EQ(requests[1].data, "640*480");
}

}  // namespace

namespace {

TEST(CTcpRemoteSetup, FactoryHookMakesTheSource) {
  std::unique_ptr<CVideoBaseClass> source = mvcam::NewTcpFrameSource();
  // The hook returns a base class pointer, so the cast is what proves which class was made.
  ASSERT_NE(dynamic_cast<CTcpRemoteData*>(source.get()), nullptr);
  EXPECT_EQ(source->GetState(), CTcpRemoteData::kCreated);
}

}  // namespace
