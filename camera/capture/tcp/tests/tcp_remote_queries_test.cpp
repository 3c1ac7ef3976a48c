// Size lists, capture sizes and properties of the frame-server source:
// each a query exchange on a connection of its own.
#include "tcp_test_util.h"

#include <ck_sim/frame_sim_server.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using tcptest::TestSource;

// Gives each test a source already set up with stream code text "0" against a loopback server that
// offers two sizes. The set-up itself makes one connection, which tests that count connections
// must include.
class CTcpRemoteQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.SetSizes({{1600, 1200}, {640, 480}});
    ASSERT_EQ(source_.SetupVideo(server_.Address().c_str(), L"0", nullptr, nullptr, 0, 0), 0);
  }
  ck_sim::FrameSimServer server_;
  TestSource source_;
};

TEST_F(CTcpRemoteQueries, SizeListSkipsForeignRecordsAndIsAskedOnce) {
  ck_sim::FrameReplyScript reply;
  // The type 9 record sits between the two sizes. A count of 2, with 640 by 480 at index 1, shows
  // that it is dropped without using up an index.
  reply.records = {{0, "1600*1200"}, {9, "?"}, {0, "640*480"}};
  server_.Enqueue(reply, ck_sim::kSizeListCommand);
  EXPECT_EQ(source_.GetFormatCount(), 2);
  int w = 0, h = 0;
  EXPECT_EQ(source_.GetResolutionAt(1, &w, &h), 0);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  // With two sizes held, the valid indices are 0 and 1; one past the end and a negative index both
  // give -1.
  EXPECT_EQ(source_.GetResolutionAt(2, &w, &h), -1);
  EXPECT_EQ(source_.GetResolutionAt(-1, &w, &h), -1);
  // Codes 10 and 20 share the list, whatever the port.
  EXPECT_EQ(source_.GetDeviceFormatCount(L"127.0.0.1:1", L"20", 0), 2);
  EXPECT_EQ(source_.CountDevicesById(L"127.0.0.1", L"0"), 1);
  // Still one request after the count, the index look-ups and the calls for code 20 and the device
  // count: all were answered from the list already held.
  EXPECT_EQ(server_.RequestsOfType(ck_sim::kSizeListCommand).size(), 1u);
  // Code 11 asks again.
  EXPECT_EQ(source_.GetDeviceResolutionAt(server_.Address().c_str(), L"1", 0, 0, &w, &h), 0);
  // Index 0 of the fixture's own sizes, since the scripted reply was used up by the first request.
  EXPECT_EQ(w, 1600);
  auto asked = server_.RequestsOfType(ck_sim::kSizeListCommand);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].streamCode, 11);
  // Each query had its own connection, closed after the exchange.
  EXPECT_TRUE(server_.WaitForNoConnections(2000));
  // One connection from the set-up, one for the first size list and one for the list under code
  // 11.
  EXPECT_EQ(server_.connections(), 3u);
}

TEST_F(CTcpRemoteQueries, OtherServersAndFailures) {
  EXPECT_EQ(source_.CountDevicesById(L"127.0.0.1:1", L"0"), 0);  // nobody listens on port 1
  // The same unreachable server gives -1 here but 0 from CountDevicesById, which reports a failure
  // as no devices.
  EXPECT_EQ(source_.GetDeviceFormatCount(L"127.0.0.1:1", L"0", 0), -1);
  EXPECT_EQ(source_.GetDeviceFormatCount(server_.Address().c_str(), L"", 0), -1);
  EXPECT_EQ(source_.CountDevicesById(nullptr, L"0"), 0);
  // An unknown code text is asked as 10.
  EXPECT_EQ(source_.GetDeviceFormatCount(server_.Address().c_str(), L"77", 0), 2);
  EXPECT_EQ(server_.RequestsOfType(ck_sim::kSizeListCommand).back().streamCode, 10);
}

TEST_F(CTcpRemoteQueries, SetResolutionAndIndex) {
  EXPECT_EQ(source_.SetResolution(1280, 720), 0);
  EXPECT_EQ(server_.FrameSize(), std::make_pair(1280, 720));
  EXPECT_EQ(source_.SetResolutionIndex(0), 0);
  EXPECT_EQ(server_.FrameSize(), std::make_pair(1600, 1200));
  // Index 5 is past the two-entry list, so the call fails and no size is sent: the server sees
  // just the two set-size requests checked below.
  EXPECT_EQ(source_.SetResolutionIndex(5), E_FAIL);
  auto sets = server_.RequestsOfType(ck_sim::kSetSizeCommand);
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[0].data, "1280*720");
  EXPECT_EQ(sets[1].data, "1600*1200");
}

TEST_F(CTcpRemoteQueries, PropertiesReadAndWrite) {
  // The six values stand for minimum, maximum, step, default, flags and current value, in that
  // order. Reading property 4 therefore gives value 7 with flags 3, and the range call gives 0,
  // 15, 1, 4 and 3.
  server_.SetProperty(ck_sim::kGetImagePropertyCommand, 4, {0, 15, 1, 4, 3, 7});
  server_.SetProperty(ck_sim::kGetCameraControlCommand, 4, {-11, -2, 1, -6, 2, -5});
  LONG value = 0, flags = 0, min = 0, max = 0, step = 0, def = 0;
  EXPECT_EQ(source_.GetVideoProcAmp(4, &value, &flags), 0);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(flags, 3);
  EXPECT_EQ(source_.GetVideoProcAmpRange(4, &min, &max, &step, &def, &flags), 0);
  EXPECT_EQ(std::vector<LONG>({min, max, step, def, flags}), std::vector<LONG>({0, 15, 1, 4, 3}));
  value = 12;
  EXPECT_EQ(source_.SetVideoProcAmp(4, &value), 0);
  EXPECT_EQ(value, 12);
  // Element 5 is the current value, so the write of 12 has reached the server and not just the
  // caller's variable.
  EXPECT_EQ(server_.Property(ck_sim::kGetImagePropertyCommand, 4)[5], 12);

  EXPECT_EQ(source_.SetCameraControl(4, -3), 0);
  EXPECT_EQ(source_.GetCameraControl(4, &value, &flags), 0);
  EXPECT_EQ(value, -3);
  EXPECT_EQ(flags, 2);
  EXPECT_EQ(source_.GetCameraControlRange(4, &min, &max, &step, &def, &flags), 0);
  EXPECT_EQ(std::vector<LONG>({min, max, step, def, flags}), std::vector<LONG>({-11, -2, 1, -6, 2}));

  auto requests = server_.Requests();
  std::vector<std::pair<int32_t, std::string>> seen;
  for (const auto& r : requests) seen.emplace_back(r.type, r.data);
  // A read sends the property number padded with spaces to four characters; a write sends number
  // and value joined by a colon. The value and range calls each make their own request, so every
  // getter appears here once.
  EXPECT_EQ(seen, (std::vector<std::pair<int32_t, std::string>>{
                      {5, "4   "}, {5, "4   "}, {6, "4:12"}, {4, "4:-3"}, {3, "4   "}, {3, "4   "}}));
}

TEST_F(CTcpRemoteQueries, FewerValuesUpdateOnlyThoseTheyCarry) {
  server_.SetProperty(ck_sim::kGetImagePropertyCommand, 1, {1, 2, 3, 4, 5, 6});
  server_.SetPropertyText(ck_sim::kGetImagePropertyCommand, 2, "10:20");
  LONG min, max, step, def, flags;
  // This first call must fill all five variables, which start uninitialised. The second reply,
  // "10:20", then overwrites the minimum and maximum, while step 3, default 4 and flags 5 stay
  // from here.
  ASSERT_EQ(source_.GetVideoProcAmpRange(1, &min, &max, &step, &def, &flags), 0);
  ASSERT_EQ(source_.GetVideoProcAmpRange(2, &min, &max, &step, &def, &flags), 0);
  EXPECT_EQ(std::vector<LONG>({min, max, step, def, flags}), std::vector<LONG>({10, 20, 3, 4, 5}));
}

TEST_F(CTcpRemoteQueries, FailedExchangesAreFailures) {
  // A reply too long for a query's buffer.
  ck_sim::FrameReplyScript big;
  big.records = {{5, std::string(100, '1')}, {9, std::string(1000, 'x')}};
  server_.Enqueue(big, ck_sim::kGetImagePropertyCommand);
  // The starting value -77 appears in none of the replies, so finding it unchanged shows that a
  // failed read leaves the caller's value alone.
  LONG value = -77, flags = -77;
  EXPECT_EQ(source_.GetVideoProcAmp(4, &value, &flags), E_FAIL);
  EXPECT_EQ(value, -77);
  // A reply that does not hold together.
  ck_sim::FrameReplyScript broken;
  broken.records = {{3, "1:2:3:4:5:6"}};
  broken.hasLengthText = true;
  // The length text says 10, though the record's text alone has 11 characters.
  broken.lengthText = "10";
  server_.Enqueue(broken, ck_sim::kGetCameraControlCommand);
  EXPECT_EQ(source_.GetCameraControl(4, &value, &flags), E_FAIL);
  EXPECT_EQ(value, -77);
  // A connection cut before the reply.
  ck_sim::FrameReplyScript cut;
  cut.closeAfterBytes = 5;
  server_.Enqueue(cut, ck_sim::kSetSizeCommand);
  EXPECT_EQ(source_.SetResolution(320, 240), E_FAIL);
  // Size list cut: no list, -1.
  ck_sim::FrameReplyScript cutList;
  cutList.raw = "12";
  server_.Enqueue(cutList, ck_sim::kSizeListCommand);
  // A failed list query is not remembered as an empty list, so the next call goes back to the
  // server and gets the fixture's two sizes.
  EXPECT_EQ(source_.GetFormatCount(), -1);
  EXPECT_EQ(source_.GetFormatCount(), 2);  // asked again, answered
}

TEST(CTcpRemoteQueriesWithoutServer, NoAddressNoExchange) {
  TestSource source;
  LONG value = 1, flags = 1;
  EXPECT_EQ(source.GetVideoProcAmp(4, &value, &flags), E_FAIL);
  EXPECT_EQ(source.SetVideoProcAmp(4, &value), E_FAIL);
  // A null value pointer gives E_POINTER even with no address set, so it is told apart from the
  // E_FAIL of a missing server.
  EXPECT_EQ(source.SetVideoProcAmp(4, nullptr), E_POINTER);
  EXPECT_EQ(source.SetCameraControl(4, 1), E_FAIL);
  EXPECT_EQ(source.GetCameraControl(4, &value, &flags), E_FAIL);
  EXPECT_EQ(source.GetFormatCount(), -1);
  int w, h;
  EXPECT_EQ(source.GetResolutionAt(0, &w, &h), -1);
}

TEST_F(CTcpRemoteQueries, AQueryWhileAnotherRunsIsRefused) {
  // The 1500 ms receive timeout is longer than the 1000 ms limit checked below, so a call that
  // waited for the stalled query instead of being refused would fail that check.
  TestSource slow(1500);
  ASSERT_EQ(slow.SetupVideo(server_.Address().c_str(), L"0", nullptr, nullptr, 0, 0), 0);
  ck_sim::FrameReplyScript stall;
  stall.stall = true;
  server_.Enqueue(stall, ck_sim::kGetCameraControlCommand);
  HRESULT first = 0;
  std::thread other([&] {
    LONG v, f;
    first = slow.GetCameraControl(1, &v, &f);
  });
  // The second query may start only once the server holds the first one; otherwise either could
  // win and the wrong call might be refused.
  ASSERT_TRUE(server_.WaitForRequests(1, 5000, ck_sim::kGetCameraControlCommand));
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(slow.SetCameraControl(2, 5), E_FAIL);
  EXPECT_EQ(slow.GetDeviceFormatCount(server_.Address().c_str(), L"0", 0), -1);
  EXPECT_LT(tcptest::ElapsedMs(start), 1000);
  EXPECT_TRUE(slow.Stop());  // waits for the running query, which times out
  // The thread writes the result through a reference, so it has to be joined before the result is
  // read.
  other.join();
  EXPECT_EQ(first, E_FAIL);
  // The refusal happens before anything is sent: the server never saw the write.
  EXPECT_TRUE(server_.RequestsOfType(ck_sim::kSetCameraControlCommand).empty());
}

}  // namespace
