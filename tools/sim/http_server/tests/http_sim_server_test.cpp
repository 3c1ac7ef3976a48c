// The test server checked with plain sockets: what it records and what it
// sends back, byte for byte.
#include <ck_sim/http_sim_server.h>

#include <ck_test/loopback.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using ck_sim::HttpResponseScript;
using ck_sim::HttpSimServer;

using RawClient = ck_test::LoopbackClient;

TEST(HttpSimServer, RecordsExactRequestAndAnswersSized) {
  HttpSimServer server;
  HttpResponseScript r;
  r.status = 201;
  r.reason = "Made";
  // Deliberately out of alphabetical order: the expected answer shows that the order is kept and
  // that Content-Length is added behind them.
  r.headers = {{"X-B", "2"}, {"X-A", "1"}};
  r.body = "made";
  server.Enqueue(r);
  const std::string request =
      "POST /up?x=1 HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello";
  RawClient c(server.port());
  ASSERT_TRUE(c.connected());
  c.Send(request);
  EXPECT_EQ(c.Receive(),
            "HTTP/1.1 201 Made\r\nX-B: 2\r\nX-A: 1\r\nContent-Length: 4\r\n\r\nmade");
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].raw, request);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].target, "/up?x=1");
  EXPECT_EQ(reqs[0].version, "HTTP/1.1");
  EXPECT_EQ(reqs[0].body, "hello");
  // Asked for in lower case, though sent as "Content-Length", to check that names match without
  // regard to case.
  EXPECT_EQ(reqs[0].Header("content-length"), "5");
  EXPECT_EQ(reqs[0].HeaderNames(), (std::vector<std::string>{"Host", "Content-Length", "Connection"}));
  EXPECT_TRUE(reqs[0].complete);
}

TEST(HttpSimServer, BodyFramings) {
  struct Case {
    const char* name;
    HttpResponseScript script;
    std::string expected;
  } cases[] = {
      {"chunked", [] {
         HttpResponseScript r;
         r.body = "abcdefg";
         r.framing = HttpResponseScript::Framing::kChunked;
         // Seven bytes in steps of 3 give chunks of 3, 3 and 1, then the closing chunk of size 0.
         r.chunkSize = 3;
         return r;
       }(),
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n3\r\ndef\r\n1\r\ng\r\n0\r\n\r\n"},
      {"close-delimited", [] {
         HttpResponseScript r;
         r.body = "xyz";
         r.framing = HttpResponseScript::Framing::kCloseDelimited;
         return r;
       }(),
       "HTTP/1.1 200 OK\r\n\r\nxyz"},
      {"cut mid-body", [] {
         HttpResponseScript r;
         r.body = "0123456789";
         // The head still announces 10 bytes, but only the first 4 follow before the connection
         // ends.
         r.closeAfterBodyBytes = 4;
         return r;
       }(),
       "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123"},
      {"stall mid-body", [] {
         HttpResponseScript r;
         r.body = "0123456789";
         // The stall leaves no trace in the bytes: 2 go out, then a pause of 50 ms, then the other
         // 8.
         r.stallAfterBodyBytes = 2;
         r.stallMs = 50;
         r.closeAfter = true;
         return r;
       }(),
       "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789"},
      {"raw", [] {
         HttpResponseScript r;
         // Nothing is added to raw bytes, neither a status line nor a length, and the server
         // closes after them.
         r.raw = "garbage\r\n";
         return r;
       }(),
       "garbage\r\n"},
  };
  for (auto& c : cases) {
    // A new server for each case, so no script or record carries over.
    HttpSimServer server;
    server.Enqueue(c.script);
    RawClient client(server.port());
    // An HTTP/1.0 request without keep-alive makes the server close after its answer, so even the
    // chunked case ends without asking for it in the script.
    client.Send("GET / HTTP/1.0\r\n\r\n");
    EXPECT_EQ(client.Receive(), c.expected) << c.name;
  }
}

TEST(HttpSimServer, KeepAliveTakesScriptsInOrderThenDefault) {
  HttpSimServer server;
  HttpResponseScript first;
  first.body = "1";
  server.Enqueue(first);
  HttpResponseScript fallback;
  fallback.status = 404;
  fallback.reason = "Not Found";
  server.SetDefault(fallback);
  RawClient c(server.port());
  // Both requests go out in one piece, so the second has to be served from what the server has
  // already buffered. The first does not ask for a close and keeps the connection open; the second
  // ends it.
  c.Send("GET /a HTTP/1.1\r\nHost: h\r\n\r\nGET /b HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(c.Receive(),
            "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n1"
            "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].target, "/a");
  EXPECT_EQ(reqs[1].target, "/b");
  // Two requests but one connection: the count goes up per accepted socket.
  EXPECT_EQ(server.connections(), 1u);
}

TEST(HttpSimServer, DecodesChunkedRequestsAndAnswersExpect) {
  HttpSimServer server;
  RawClient c(server.port());
  c.Send("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nExpect: 100-continue\r\n"
         "Connection: close\r\n\r\n");
  // The interim answer is exactly 25 bytes long. The client has sent no body yet, so this passes
  // only if the server answers the Expect header before it waits for the body.
  EXPECT_EQ(c.Receive(25), "HTTP/1.1 100 Continue\r\n\r\n");
  // Chunks of 2 and 1 bytes, joined to "abc" in the recorded body.
  c.Send("2\r\nab\r\n1\r\nc\r\n0\r\n\r\n");
  EXPECT_EQ(c.Receive(), "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
  ASSERT_TRUE(server.WaitForRequests(1, 5000));
  EXPECT_EQ(server.Requests()[0].body, "abc");
}

TEST(HttpSimServer, RecordsARequestCutShort) {
  HttpSimServer server;
  {
    // The client lives only in this block, so it is gone after 3 of the 10 announced bytes.
    RawClient c(server.port());
    c.Send("POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc");
  }
  // No answer will come for a cut request, so the test waits for the record instead.
  ASSERT_TRUE(server.WaitForRequests(1, 5000));
  auto r = server.Requests()[0];
  EXPECT_FALSE(r.complete);
  EXPECT_EQ(r.body, "abc");
}

TEST(HttpSimServer, StopsWhileAConnectionStalls) {
  auto server = std::make_unique<HttpSimServer>();
  HttpResponseScript r;
  r.delayBeforeResponseMs = 60000;
  server->Enqueue(r);
  RawClient c(server->port());
  c.Send("GET / HTTP/1.1\r\n\r\n");
  // The request is recorded just before the scripted delay, so from here on the worker is in the
  // pause or about to enter it.
  ASSERT_TRUE(server->WaitForRequests(1, 5000));
  server.reset();  // must not wait out the stall
  // The stop breaks off the delay before a single byte of the answer is sent.
  EXPECT_EQ(c.Receive(), "");
}

}  // namespace

namespace {

TEST(HttpSimServer, PathAnswersWinOverTheQueue) {
  HttpSimServer server;
  HttpResponseScript fixed;
  fixed.body = "file";
  server.SetPathResponse("/files/a", fixed);
  HttpResponseScript queued;
  queued.body = "queued";
  server.Enqueue(queued);
  RawClient c(server.port());
  ASSERT_TRUE(c.connected());
  // The query shows that only the path is compared. This request must leave the queued answer in
  // place for the next one.
  c.Send("GET /files/a?v=2 HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");
  EXPECT_NE(c.Receive().find("\r\n\r\nfile"), std::string::npos);
  // A second connection is needed because the first request asked for a close.
  RawClient d(server.port());
  ASSERT_TRUE(d.connected());
  d.Send("GET /other HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");
  EXPECT_NE(d.Receive().find("\r\n\r\nqueued"), std::string::npos);
}

TEST(SplitMultipart, PartsInOrderWithNamesAndExactData) {
  // The second part has a CR LF within its data, which must survive, while the one before the
  // closing delimiter must not be counted as data.
  const std::string body =
      "--XyZ\r\nContent-Disposition: form-data; name=\"sysid\"\r\nContent-Type: text\r\n\r\nS1\r\n"
      "--XyZ\r\nContent-Disposition: form-data; name=\"sendfile\"; filename=\"a.jpg\"\r\n"
      "Content-Type: image/jpeg\r\n\r\n\x01\r\n\x02\r\n--XyZ--\r\n";
  auto parts = ck_sim::SplitMultipart("multipart/form-data; boundary=XyZ", body);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].name, "sysid");
  EXPECT_FALSE(parts[0].hasFilename);
  EXPECT_EQ(parts[0].contentType, "text");
  EXPECT_EQ(parts[0].data, "S1");
  EXPECT_EQ(parts[1].name, "sendfile");
  EXPECT_EQ(parts[1].filename, "a.jpg");
  EXPECT_EQ(parts[1].data, std::string("\x01\r\n\x02"));
  // The same body with another content type gives nothing, as the type is checked before the body
  // is searched.
  EXPECT_TRUE(ck_sim::SplitMultipart("text/plain", body).empty());
  // Starts with a valid delimiter, but the blank line that ends a part's head never comes.
  EXPECT_TRUE(ck_sim::SplitMultipart("multipart/form-data; boundary=XyZ", "--XyZ\r\nbroken").empty());
}

}  // namespace
