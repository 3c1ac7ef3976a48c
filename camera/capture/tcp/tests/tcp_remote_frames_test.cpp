// Frames of the frame-server source: decoding, hand-over, the reader's
// reconnects, refused replies and a bounded stop.
#include "tcp_test_util.h"

#include "capture/handoff/bgr24_data.h"
#include "imaging/files/tests/jpeg_bomb.h"

#include <ck_sim/frame_sim_server.h>
#include <w32/capture/media_type.h>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <chrono>
#include <memory>

namespace {

using tcptest::TestSource;
using tcptest::WaitFor;

// A running source on `server`.
std::unique_ptr<TestSource> Running(const ck_sim::FrameSimServer& server,
                                    DWORD receiveTimeoutMs = 2000) {
  auto source = std::make_unique<TestSource>(receiveTimeoutMs);
  // Set-up makes a probe connection and Run a second one for the reader, so a server seen here for
  // the first time counts two connections. EXPECT is used because gtest's ASSERT macros need a
  // function returning void.
  EXPECT_EQ(source->SetupVideo(server.Address().c_str(), L"0", nullptr, nullptr, 0, 0), 0);
  EXPECT_TRUE(source->Run());
  return source;
}

bool HasFrame(CTcpRemoteData& source, int width, int height) {
  cv::Mat frame = source.GetCurrentFrame();
  // Before the first frame the Mat is empty, 0 x 0, so this is simply false and can be polled.
  return frame.cols == width && frame.rows == height;
}

// Blue of the frame's top-left pixel.
int TopBlue(CTcpRemoteData& source) {
  cv::Mat frame = source.GetCurrentFrame();
  // -1 keeps "no frame yet" apart from a true blue value of 0; channel 0 is blue in OpenCV's
  // order.
  return frame.empty() ? -1 : frame.at<cv::Vec3b>(0, 0)[0];
}

TEST(CTcpRemoteFrames, FramesAreDecodedAndHandedOverBottomUp) {
  ck_sim::FrameSimServer server;
  server.SetFrameSize(40, 30);
  auto source = Running(server);
  ASSERT_TRUE(WaitFor([&] { return HasFrame(*source, 40, 30); }));
  auto requests = server.RequestsOfType(ck_sim::kFrameCommand);
  ASSERT_FALSE(requests.empty());
  // The 24-byte body is four 4-byte integers and two runs of four spaces.
  EXPECT_EQ(requests[0].raw.substr(0, 4), std::string("24\0\0", 4));
  EXPECT_EQ(requests[0].data, "    ");
  EXPECT_EQ(requests[0].streamCode, 10);
  EXPECT_TRUE(requests[0].wellFormed);

  cv::Mat frame = source->GetCurrentFrame();
  // The colour checks allow a difference of 8 because JPEG does not keep exact values.
  EXPECT_EQ(frame.type(), CV_8UC3);
  EXPECT_NEAR(frame.at<cv::Vec3b>(0, 0)[0], 200, 8);    // upper half blue-ish
  EXPECT_NEAR(frame.at<cv::Vec3b>(29, 0)[2], 200, 8);   // lower half red-ish
  int w = 0, h = 0;
  source->GetResolution(&w, &h);
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 30);

  mvcam::CBGR24Data receiver;
  ASSERT_TRUE(source->PushFrame(&receiver));
  ASSERT_EQ(receiver.width(), 40);
  ASSERT_EQ(receiver.height(), 30);
  // Row 0 of the buffer is the frame's last row.
  EXPECT_NEAR(receiver.data()[2], 200, 8);
  // The offset 29 * 40 * 3 = 3480 is the first byte, blue, of the buffer's last row, which holds
  // the frame's top row. At 120 bytes a row no padding comes into it.
  EXPECT_NEAR(receiver.data()[29 * 40 * 3], 200, 8);
  EXPECT_FALSE(source->PushFrame(nullptr));
}

TEST(CTcpRemoteFrames, NothingToHandOverBeforeTheFirstFrame) {
  TestSource source;
  mvcam::CBGR24Data receiver;
  EXPECT_FALSE(source.PushFrame(&receiver));
  EXPECT_TRUE(source.GetCurrentFrame().empty());
  // A value no frame could have, to show that the outputs are left alone.
  int w = -5, h = -5;
  source.GetResolution(&w, &h);
  EXPECT_EQ(w, -5);
  EXPECT_EQ(h, -5);
}

TEST(CTcpRemoteFrames, BoundSlotGetsBottomUpRgbAndDropsWhileUntaken) {
  ck_sim::FrameSimServer server;
  server.SetFrameSize(16, 8);
  // Declared before the source, so that the slot outlives the reader thread that writes to it.
  mvcam::FrameSlot slot;
  mvcam::InitFrameSlot(slot);
  TestSource source;
  source.SetFrameSlot(&slot);
  ASSERT_EQ(source.SetupVideo(server.Address().c_str(), L"0", nullptr, nullptr, 0, 0), 0);
  ASSERT_TRUE(source.Run());
  ASSERT_TRUE(WaitFor([&] { return mvcam::FrameSlotHasNewFrame(slot); }));
  EXPECT_EQ(slot.width, 16);
  EXPECT_EQ(slot.height, 8);
  EXPECT_EQ(slot.length, 16 * 8 * 3);
  EXPECT_TRUE(IsEqualGUID(slot.subtype, MEDIASUBTYPE_RGB24));
  EXPECT_NEAR(slot.data[2], 200, 8);  // first row is the red-ish bottom
  // Untaken: later frames do not overwrite it.
  BYTE first = slot.data[0];
  // The reader asks for a frame only after it has taken the reply before it. Once the third
  // further frame is sent, the two before it have been offered to the slot and dropped.
  ASSERT_TRUE(server.WaitForFramesSent(server.framesSent() + 3, 5000));
  EXPECT_EQ(slot.data[0], first);
  mvcam::MarkFrameSlotTaken(slot);
  ASSERT_TRUE(WaitFor([&] { return mvcam::FrameSlotHasNewFrame(slot); }));
  // Unbound before it is marked taken; the other way round, the reader could fill the slot again
  // in between and the last check would fail.
  source.SetFrameSlot(nullptr);
  mvcam::MarkFrameSlotTaken(slot);
  size_t sent = server.framesSent();
  ASSERT_TRUE(server.WaitForFramesSent(sent + 3, 5000));
  EXPECT_FALSE(mvcam::FrameSlotHasNewFrame(slot));
  source.Stop();
}

TEST(CTcpRemoteFrames, UnknownRecordsAreSkippedBesideTheFrame) {
  ck_sim::FrameSimServer server;
  ck_sim::FrameReplyScript reply;
  reply.records = {{9, "not for us"},
                   {ck_sim::kJpegRecord, ck_sim::MakeFrameJpeg(24, 12, {10, 10, 10}, {10, 10, 10})},
                   {42, std::string(3000, 'z')}};
  server.Enqueue(reply, ck_sim::kFrameCommand);
  // Leaves the scripted 24 x 12 frame in place for about a second, so the polling below can see it
  // before an ordinary frame replaces it.
  server.SetFrameDelay(1000);  // the camera's own frames come later
  auto source = Running(server);
  ASSERT_TRUE(WaitFor([&] { return HasFrame(*source, 24, 12); }));
  // A refused reply would have made the reader reconnect, giving a third connection.
  EXPECT_EQ(server.connections(), 2u);  // set-up probe and reader: no reconnect
}

TEST(CTcpRemoteFrames, GreyFramesAreWidenedAndBadOnesKeepTheLastGood) {
  ck_sim::FrameSimServer server;
  server.SetFrameDelay(0);
  // Mat takes rows before columns, so this picture is 20 wide and 10 high.
  cv::Mat grey(10, 20, CV_8UC1, cv::Scalar(77));
  std::vector<uchar> greyJpeg;
  cv::imencode(".jpg", grey, greyJpeg);
  ck_sim::FrameReplyScript first;
  first.records = {{ck_sim::kJpegRecord, std::string(greyJpeg.begin(), greyJpeg.end())}};
  server.Enqueue(first, ck_sim::kFrameCommand);
  ck_sim::FrameReplyScript junk;
  junk.records = {{ck_sim::kJpegRecord, "no picture at all"}};
  // Gives the test time to see the good frame before the junk is sent.
  junk.delayMs = 300;
  server.Enqueue(junk, ck_sim::kFrameCommand);
  // Holds back the server's ordinary frames, so a 20 x 10 frame found after the junk is still the
  // scripted one.
  server.SetFrameDelay(5000);
  auto source = Running(server);
  ASSERT_TRUE(WaitFor([&] { return HasFrame(*source, 20, 10); }));
  cv::Mat frame = source->GetCurrentFrame();
  EXPECT_EQ(frame.type(), CV_8UC3);
  ASSERT_TRUE(server.WaitForFramesSent(2, 5000));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the bad one is taken
  EXPECT_TRUE(HasFrame(*source, 20, 10));
  mvcam::CBGR24Data receiver;
  EXPECT_TRUE(source->PushFrame(&receiver));
  EXPECT_EQ(receiver.width(), 20);
  source->Stop();
}

// Frames whose headers declare gigabytes are refused before decoding, one
// after another, and the last good frame stays.
TEST(CTcpRemoteFrames, DecompressionBombsAreRefusedAndTheLastGoodFrameStays) {
  ck_sim::FrameSimServer server;
  server.SetFrameDelay(0);
  server.SetFrameSize(20, 10);
  ck_sim::FrameReplyScript good;
  cv::Mat picture(10, 20, CV_8UC3, cv::Scalar(200, 0, 0));
  std::vector<uchar> goodJpeg;
  cv::imencode(".jpg", picture, goodJpeg);
  good.records = {{ck_sim::kJpegRecord, std::string(goodJpeg.begin(), goodJpeg.end())}};
  server.Enqueue(good, ck_sim::kFrameCommand);
  // At three bytes a pixel, 65500 x 65500 would take about 12.9 GB and 10001 x 65500 still about
  // 1.97 GB.
  for (int size : {65500, 30000, 10001}) {
    ck_sim::FrameReplyScript bomb;
    bomb.records = {{ck_sim::kJpegRecord, mvcamtest::JpegDeclaringText(size, 65500)}};
    server.Enqueue(bomb, ck_sim::kFrameCommand);
  }
  server.SetFrameDelay(5000);
  auto source = Running(server);
  ASSERT_TRUE(WaitFor([&] { return HasFrame(*source, 20, 10); }));
  // The good frame and the three bombs make four. A sent reply need not have been taken yet, hence
  // the short sleep after it.
  ASSERT_TRUE(server.WaitForFramesSent(4, 5000));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the last bomb is taken
  EXPECT_TRUE(HasFrame(*source, 20, 10));
  EXPECT_NEAR(TopBlue(*source), 200, 8);
  source->Stop();
}

TEST(CTcpRemoteFrames, ReaderReconnectsWhenTheServerDropsOrRestarts) {
  auto server = std::make_unique<ck_sim::FrameSimServer>();
  // Read now because the server object is destroyed below and its successor must listen on the
  // same port.
  const uint16_t port = server->port();
  auto source = Running(*server);
  ASSERT_TRUE(server->WaitForFramesSent(1, 5000));
  server->DropConnections();
  // The probe, the reader's first connection and its new one make three.
  ASSERT_TRUE(WaitFor([&] { return server->connections() >= 3; }));
  size_t sent = server->framesSent();
  EXPECT_TRUE(server->WaitForFramesSent(sent + 1, 5000));

  // Gone, then back on the same port: frames flow again.
  server.reset();
  // Longer than two of the reader's 100 ms pauses, so it has time to try while nothing is
  // listening.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  server = std::make_unique<ck_sim::FrameSimServer>(port);
  // Pure green has almost no blue, while the first server's frames have about 200 at the top. A
  // low reading therefore proves that a frame of the new server was decoded.
  server->SetFrameColours({0, 250, 0}, {0, 250, 0});
  EXPECT_TRUE(server->WaitForFramesSent(1, 5000));
  EXPECT_TRUE(WaitFor([&] { return TopBlue(*source) >= 0 && TopBlue(*source) < 30; }));
  // An outage does not change the state; only Stop ends kRunning.
  EXPECT_EQ(source->GetState(), CTcpRemoteData::kRunning);
  EXPECT_TRUE(source->Stop());
}

// Replies that must not be taken: each closes the connection, the reader
// comes back on a new one, and the frame it had stays.
TEST(CTcpRemoteFrames, BadRepliesAreRefusedAndTheReaderReconnects) {
  struct Case {
    const char* what;
    ck_sim::FrameReplyScript reply;
  };
  std::vector<Case> cases;
  {
    ck_sim::FrameReplyScript r;  // more than the reader's buffer announced
    r.hasLengthText = true;
    // Refused on the announced length alone: Exchange compares it with the buffer's capacity
    // before it receives any of the body.
    r.lengthText = "3689601";
    r.records = {{ck_sim::kJpegRecord, std::string(5000, 'x')}};
    cases.push_back({"oversized", r});
  }
  {
    ck_sim::FrameReplyScript r;  // a body cut short, then the connection closed
    r.records = {{ck_sim::kJpegRecord, ck_sim::MakeFrameJpeg(64, 48, {0, 0, 0}, {0, 0, 0})}};
    // The length was announced in full, so ReceiveExact is still waiting for bytes when the peer
    // closes, and fails.
    r.closeAfterBytes = 200;
    cases.push_back({"truncated", r});
  }
  {
    ck_sim::FrameReplyScript r;  // a record longer than the body; the server stays
    r.records = {{ck_sim::kJpegRecord, "abcdefgh"}};
    r.hasLengthText = true;
    // Twelve bytes hold the 8-byte record header and 4 of the 8 data bytes it announces. The
    // receive succeeds and SplitReplyRecords refuses the reply, so the reader itself drops a
    // connection that still works.
    r.lengthText = "12";
    cases.push_back({"record past the body", r});
  }
  {
    ck_sim::FrameReplyScript r;  // no length at all
    r.raw = "garbage";
    cases.push_back({"garbage", r});
  }
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    ck_sim::FrameSimServer server;
    server.SetFrameSize(32, 16);
    auto source = Running(server);
    ASSERT_TRUE(WaitFor([&] { return HasFrame(*source, 32, 16); }));
    // Another size than before, so a 48 x 24 frame can only have been sent after this point.
    server.SetFrameSize(48, 24);
    server.Enqueue(c.reply, ck_sim::kFrameCommand);
    const size_t before = server.connections();
    ASSERT_TRUE(WaitFor([&] { return server.connections() > before; }));
    EXPECT_TRUE(WaitFor([&] { return HasFrame(*source, 48, 24); }));
    EXPECT_TRUE(source->Stop());
  }
}

TEST(CTcpRemoteFrames, StopReturnsSoonAgainstAStalledServer) {
  ck_sim::FrameSimServer server;
  ck_sim::FrameReplyScript stall;
  stall.stall = true;
  server.Enqueue(stall, ck_sim::kFrameCommand);
  // The receive time-out alone would take 30 s.
  auto source = Running(server, 30000);
  // Once the request has arrived the reader is waiting for its reply, which is the state Stop has
  // to break.
  ASSERT_TRUE(server.WaitForRequests(1, 5000, ck_sim::kFrameCommand));
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(source->Stop());
  // Far below the 30 s receive time-out, so the reader must have been woken by Interrupt.
  EXPECT_LT(tcptest::ElapsedMs(start), 2000);
  // The server settings are kept, so Run could follow without another SetupVideo.
  EXPECT_EQ(source->GetState(), CTcpRemoteData::kSetUp);
  EXPECT_TRUE(server.WaitForNoConnections(5000));
}

TEST(CTcpRemoteFrames, AServerThatGoesQuietIsLeftForANewConnection) {
  ck_sim::FrameSimServer server;
  ck_sim::FrameReplyScript stall;
  stall.stall = true;
  server.Enqueue(stall, ck_sim::kFrameCommand);
  // With a 300 ms time-out the reader gives up the stalled reply by itself, without Stop.
  auto source = Running(server, 300);
  ASSERT_TRUE(server.WaitForFramesSent(1, 5000));
  // The first frame can come only after the stalled connection is given up: probe, stalled
  // connection and its replacement.
  EXPECT_GE(server.connections(), 3u);
  EXPECT_TRUE(source->Stop());
}

TEST(CTcpRemoteFrames, StopWhileTheServerIsAway) {
  auto server = std::make_unique<ck_sim::FrameSimServer>();
  auto source = Running(*server);
  ASSERT_TRUE(server->WaitForFramesSent(1, 5000));
  server.reset();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a few reconnects
  auto start = std::chrono::steady_clock::now();
  // Stop may find the reader in its pause, which the notification cuts short, or inside Connect,
  // which Interrupt does not reach because the new link is still local to ReconnectReader; that
  // wait ends by the connect time-out.
  EXPECT_TRUE(source->Stop());
  EXPECT_LT(tcptest::ElapsedMs(start), 2000);
  // Destroyed while running: the destructor stops the reader.
  ck_sim::FrameSimServer again;
  auto other = Running(again);
  ASSERT_TRUE(again.WaitForFramesSent(1, 5000));
  // Without the Stop in the destructor, the std::thread would be destroyed while joinable, which
  // ends the process through std::terminate.
  other.reset();
}

}  // namespace
