// The frame server against a plain socket client that writes the requests
// by hand, so the server's side of the protocol is checked on its own.
#include <ck_sim/frame_sim_server.h>

#include <ck_test/loopback.h>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <cstring>
#include <string>

namespace {

// The test has its own integer encoding instead of calling the server's, so a mistake in one
// cannot cancel out in the other.
std::string Int(int32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
  return s;
}

int32_t ReadInt(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return static_cast<int32_t>(v);
}

// Builds a well-formed request. Four bytes of data make a body of 4 + 4 + 4 + 4 + 4 + 4 = 24
// bytes, sent behind the prefix "24" and two zero bytes.
std::string Request(int32_t type, const std::string& data, int32_t code = 10) {
  std::string body = Int(type) + Int(static_cast<int32_t>(data.size())) + data + Int(code) + Int(4) +
                     "    ";
  std::string prefix = std::to_string(body.size());
  prefix.resize(4, '\0');
  return prefix + body;
}

class Client : public ck_test::LoopbackClient {
 public:
  explicit Client(uint16_t port) : LoopbackClient(port, 3) {}
  // The body of one reply.
  std::string Reply() {
    std::string length = Receive(12);
    // The marker keeps a missing reply apart from an empty one, which the write commands return as
    // "".
    if (length.size() != 12) return "<none>";
    return Receive(static_cast<size_t>(std::atoi(length.c_str())));
  }
};

// Records of a body as (type, data) pairs.
std::vector<ck_sim::FrameRecord> Records(const std::string& body) {
  std::vector<ck_sim::FrameRecord> out;
  // Stops when fewer than the 8 bytes of a record header are left, so an empty body gives no
  // records.
  for (size_t at = 0; at + 8 <= body.size();) {
    int32_t m = ReadInt(body, at + 4);
    out.push_back({ReadInt(body, at), body.substr(at + 8, static_cast<size_t>(m))});
    at += 8 + static_cast<size_t>(m);
  }
  return out;
}

TEST(FrameSimServer, AnswersSizesFramesAndProperties) {
  ck_sim::FrameSimServer server;
  server.SetSizes({{1600, 1200}, {640, 480}});
  server.SetProperty(ck_sim::kGetImagePropertyCommand, 4, {0, 15, 1, 4, 2, 7});
  Client c(server.port());
  ASSERT_TRUE(c.connected());

  // The stream code 11 differs from the helper's default of 10, so the check further down shows
  // that the server read it from the request.
  c.Send(Request(0, "    ", 11));
  auto sizes = Records(c.Reply());
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_EQ(sizes[0].data, "1600*1200");
  EXPECT_EQ(sizes[1].data, "640*480");

  c.Send(Request(2, "320*240"));
  EXPECT_EQ(c.Reply(), "");
  c.Send(Request(1, "    "));
  auto frame = Records(c.Reply());
  ASSERT_EQ(frame.size(), 1u);
  EXPECT_EQ(frame[0].type, ck_sim::kJpegRecord);
  cv::Mat picture = cv::imdecode(std::vector<uchar>(frame[0].data.begin(), frame[0].data.end()),
                                 cv::IMREAD_COLOR);
  EXPECT_EQ(picture.cols, 320);
  EXPECT_EQ(picture.rows, 240);

  // Changes only the last of the six values, from 7 to 9; the read that follows must return the
  // other five untouched.
  c.Send(Request(6, "4:9 "));
  EXPECT_EQ(c.Reply(), "");
  c.Send(Request(5, "4   "));
  auto property = Records(c.Reply());
  ASSERT_EQ(property.size(), 1u);
  EXPECT_EQ(property[0].type, 5);
  EXPECT_EQ(property[0].data, "0:15:1:4:2:9");

  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_TRUE(requests[0].wellFormed);
  // The explicit length of 4 is needed because a string built from the literal alone would end at
  // the first zero byte.
  EXPECT_EQ(requests[0].prefix, std::string("24\0\0", 4));
  EXPECT_EQ(requests[0].streamCode, 11);
  EXPECT_EQ(requests[1].data, "320*240");
  // 20 fixed bytes plus the 7 of "320*240".
  EXPECT_EQ(requests[1].announced, 27);
  EXPECT_EQ(server.connections(), 1u);
  // The count is raised after the frame is written but before this connection's next request is
  // read, so the later replies prove that it is up to date.
  EXPECT_EQ(server.framesSent(), 1u);
}

TEST(FrameSimServer, ScriptsReplaceTheCameraForTheirCommand) {
  ck_sim::FrameSimServer server;
  ck_sim::FrameReplyScript lie;
  lie.hasLengthText = true;
  lie.lengthText = "99999999";
  lie.records = {{0, "1*1"}};
  server.Enqueue(lie, ck_sim::kSizeListCommand);
  Client c(server.port());
  c.Send(Request(1, "    "));  // not the scripted command: the camera answers
  EXPECT_EQ(Records(c.Reply()).size(), 1u);
  c.Send(Request(0, "    "));
  // Reads the length field directly, since Reply would believe it and wait for 99999999 bytes. The
  // body behind it is still the true record.
  EXPECT_EQ(c.Receive(12), std::string("99999999\0\0\0\0", 12));
  std::string record = ck_sim::EncodeFrameRecord({0, "1*1"});
  EXPECT_EQ(c.Receive(record.size()), record);
}

TEST(FrameSimServer, RawRepliesCutsAndStalls) {
  ck_sim::FrameSimServer server;
  ck_sim::FrameReplyScript raw;
  raw.raw = "junk";
  server.Enqueue(raw);
  {
    Client c(server.port());
    c.Send(Request(1, "    "));
    EXPECT_EQ(c.Receive(100), "junk");  // then closed
  }
  ck_sim::FrameReplyScript cut;
  cut.records = {{1, std::string(100, 'x')}};
  // The full reply would be 12 + 8 + 100 = 120 bytes, so the cut falls inside the record's data.
  cut.closeAfterBytes = 30;
  server.Enqueue(cut);
  {
    Client c(server.port());
    c.Send(Request(1, "    "));
    EXPECT_EQ(c.Receive(1000).size(), 30u);
  }
  ck_sim::FrameReplyScript stall;
  stall.stall = true;
  server.Enqueue(stall);
  Client c(server.port());
  c.Send(Request(1, "    "));
  // The raw and cut requests are on record as well, so the stalled one is the third. Waiting for
  // it ensures that its connection is already in the open set.
  EXPECT_TRUE(server.WaitForRequests(3, 2000));
  // The two earlier connections no longer count, because the server takes a socket out of the set
  // before closing it.
  EXPECT_EQ(server.openConnections(), 1u);
  // The server's own end waits: a stalled connection still ends with it.
}

TEST(FrameSimServer, RefusesOversizedRequestsAndDropsOnAsk) {
  ck_sim::FrameSimServer server;
  {
    Client c(server.port());
    // 99 is above the limit of 40, so the server gives up after the prefix and no body needs to be
    // sent.
    c.Send(std::string("99\0\0", 4));
    EXPECT_EQ(c.Receive(10), "");
  }
  ASSERT_TRUE(server.WaitForRequests(1, 2000));
  EXPECT_FALSE(server.Requests()[0].wellFormed);
  EXPECT_EQ(server.Requests()[0].announced, 99);

  Client c(server.port());
  c.Send(Request(0, "    "));
  // The reply proves that the connection was accepted. Without this read the drop could come too
  // early, find nothing to cut, and the wait could succeed on a set that is still empty.
  c.Reply();
  server.DropConnections();
  EXPECT_TRUE(server.WaitForNoConnections(2000));
}

}  // namespace
