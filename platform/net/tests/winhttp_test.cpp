// WinHTTP-shaped calls against the loopback test server.
#include <w32/error.h>
#include <w32/winhttp.h>

#include <ck_sim/http_sim_server.h>
#include <gtest/gtest.h>

#include "net_test_util.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using ck_sim::HttpResponseScript;
using ck_sim::HttpSimServer;
using net_test::ClosedPort;

using InternetHandle = net_test::InternetHandle<WinHttpCloseHandle>;

// Session, connection and request to 127.0.0.1:port.
struct Exchange {
  // Members are built in this order and destroyed in reverse, so each handle is opened from a live
  // parent and the request closes before the connection and session. Reordering them would break
  // the constructor.
  InternetHandle session;
  InternetHandle connect;
  InternetHandle request;
  // A failed open leaves a null handle, and the conditionals carry that null down the chain, so a
  // test that checks request has checked all three.
  Exchange(uint16_t port, const wchar_t* verb, const wchar_t* path, DWORD flags = 0, int timeoutMs = 5000)
      : session(WinHttpOpen(L"TestAgent", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                            WINHTTP_NO_PROXY_BYPASS, 0)),
        connect(session ? WinHttpConnect(session, L"127.0.0.1", port, 0) : nullptr),
        request(connect ? WinHttpOpenRequest(connect, verb, path, nullptr, WINHTTP_NO_REFERER,
                                             WINHTTP_DEFAULT_ACCEPT_TYPES, flags)
                        : nullptr) {
    // The four values are the resolve, connect, send and receive limits, so a test that passes a
    // short timeoutMs bounds each stage of the exchange.
    WinHttpSetTimeouts(request, timeoutMs, timeoutMs, timeoutMs, timeoutMs);
  }
};

// Asks twice: the first call has no buffer and must fail with ERROR_INSUFFICIENT_BUFFER, leaving
// the byte count in size, and the second fills a buffer of that size. Problems come back as
// bracketed text, so a failed comparison in a test shows what went wrong.
std::wstring QueryText(HINTERNET request, DWORD level, const wchar_t* name = nullptr) {
  DWORD size = 0;
  if (WinHttpQueryHeaders(request, level, name, nullptr, &size, nullptr)) return L"<no size query>";
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return L"<error " + std::to_wstring(GetLastError()) + L">";
  std::vector<wchar_t> buf(size / sizeof(wchar_t));
  if (!WinHttpQueryHeaders(request, level, name, buf.data(), &size, nullptr)) return L"<failed>";
  // The needed size counts the terminator and the returned size doesn't. For "404" the buffer
  // holds 4 characters, and size comes back as 3 characters' worth of bytes.
  EXPECT_EQ(size, (buf.size() - 1) * sizeof(wchar_t));
  return std::wstring(buf.data(), size / sizeof(wchar_t));
}

// Alternates between asking how much is ready and reading that much, until zero bytes are
// available. On failure it returns the part that arrived, with the error in *lastError; zero there
// means the body ended normally.
std::string ReadAll(HINTERNET request, DWORD* lastError) {
  std::string out;
  *lastError = 0;
  for (;;) {
    DWORD avail = 0;
    if (!WinHttpQueryDataAvailable(request, &avail)) {
      *lastError = GetLastError();
      return out;
    }
    if (avail == 0) return out;
    std::string chunk(avail, '\0');
    DWORD got = 0;
    if (!WinHttpReadData(request, chunk.data(), avail, &got)) {
      *lastError = GetLastError();
      return out;
    }
    // Only got bytes are kept, because a read may deliver fewer than the chunk was sized for.
    out.append(chunk, 0, got);
  }
}

TEST(WinHttp, PostSendsHeadInOrderAndBodyInPieces) {
  HttpSimServer server;
  Exchange x(server.port(), L"POST", L"/up load?a=1");
  ASSERT_TRUE(x.request);
  // A length of DWORD(-1) lets the call measure the terminated text. ADD together with REPLACE
  // sets a header whether or not it already exists.
  ASSERT_TRUE(WinHttpAddRequestHeaders(x.request, L"Connection: close\r\nContent-Type: text/plain",
                                       DWORD(-1), WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE));
  const std::string first = "hello", rest = " world";
  // The last length is the total for the whole body, 5 + 6 = 11, and becomes Content-Length. Only
  // the first 5 bytes go with this call, so the other 6 must be written before the response is
  // asked for.
  ASSERT_TRUE(WinHttpSendRequest(x.request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, (void*)first.data(),
                                 DWORD(first.size()), DWORD(first.size() + rest.size()), 0));
  DWORD written = 0;
  ASSERT_TRUE(WinHttpWriteData(x.request, rest.data(), DWORD(rest.size()), &written));
  EXPECT_EQ(written, rest.size());
  ASSERT_TRUE(WinHttpReceiveResponse(x.request, nullptr));

  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  // Host first, then the caller's headers in the order added, then ours.
  EXPECT_EQ(reqs[0].raw, "POST /up%20load?a=1 HTTP/1.1\r\n"
                         "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"
                         "Connection: close\r\n"
                         "Content-Type: text/plain\r\n"
                         "User-Agent: TestAgent\r\n"
                         "Content-Length: 11\r\n"
                         "\r\n"
                         "hello world");
}

TEST(WinHttp, GetSendsNoBodyHeaders) {
  HttpSimServer server;
  Exchange x(server.port(), L"GET", L"/page?q=\u4E2D");
  ASSERT_TRUE(WinHttpSendRequest(x.request, nullptr, 0, nullptr, 0, 0, 0));
  ASSERT_TRUE(WinHttpReceiveResponse(x.request, nullptr));
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  // The one non-ASCII character is sent as its three UTF-8 bytes, each percent-encoded. A GET
  // without a body carries no Content-Length, not even a zero one.
  EXPECT_EQ(reqs[0].raw, "GET /page?q=%E4%B8%AD HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                             "\r\nUser-Agent: TestAgent\r\n\r\n");
}

TEST(WinHttp, ResponseHeadersAndBody) {
  HttpSimServer server;
  HttpResponseScript r;
  r.status = 404;
  r.reason = "Not Here";
  r.headers = {{"Content-Type", "text/html; charset=utf-8"}, {"X-Time", "10:20:30"}, {"X-Two", "a"}, {"X-Two", "b"}};
  r.body = std::string(5000, 'z');
  // Sends the 5000 bytes as five chunks of 1000, so the body has to be put together again and no
  // Content-Length is announced.
  r.framing = HttpResponseScript::Framing::kChunked;
  r.chunkSize = 1000;
  server.Enqueue(r);
  Exchange x(server.port(), L"GET", L"/");
  ASSERT_TRUE(WinHttpSendRequest(x.request, nullptr, 0, nullptr, 0, 0, 0));
  ASSERT_TRUE(WinHttpReceiveResponse(x.request, nullptr));

  EXPECT_EQ(QueryText(x.request, WINHTTP_QUERY_STATUS_CODE), L"404");
  EXPECT_EQ(QueryText(x.request, WINHTTP_QUERY_STATUS_TEXT), L"Not Here");
  EXPECT_EQ(QueryText(x.request, WINHTTP_QUERY_VERSION), L"HTTP/1.1");
  // The raw form keeps the server's order, both X-Two lines and the closing blank line.
  // Transfer-Encoding isn't in r.headers; it comes from the chunked framing.
  EXPECT_EQ(QueryText(x.request, WINHTTP_QUERY_RAW_HEADERS_CRLF),
            L"HTTP/1.1 404 Not Here\r\nContent-Type: text/html; charset=utf-8\r\nX-Time: 10:20:30\r\n"
            L"X-Two: a\r\nX-Two: b\r\nTransfer-Encoding: chunked\r\n\r\n");
  EXPECT_EQ(QueryText(x.request, WINHTTP_QUERY_CONTENT_TYPE), L"text/html; charset=utf-8");
  // The name is matched without regard to case, since the server sent X-Time.
  EXPECT_EQ(QueryText(x.request, WINHTTP_QUERY_CUSTOM, L"x-time"), L"10:20:30");

  DWORD code = 0, size = sizeof(code);
  // With the number flag the value is written as a DWORD instead of text, so size is that of code.
  ASSERT_TRUE(WinHttpQueryHeaders(x.request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                  nullptr, &code, &size, nullptr));
  EXPECT_EQ(code, 404u);

  wchar_t value[8];
  // Says which of several headers with the same name to return, and is moved on by each hit: 0
  // yields "a" and becomes 1, 1 yields "b", and the next call finds nothing.
  DWORD index = 0;
  size = sizeof(value);
  ASSERT_TRUE(WinHttpQueryHeaders(x.request, WINHTTP_QUERY_CUSTOM, L"X-Two", value, &size, &index));
  EXPECT_STREQ(value, L"a");
  EXPECT_EQ(index, 1u);
  // Each query overwrites size with the length it returned. Without this reset the next call would
  // be told the buffer has room for one character, too little for "b" and its terminator.
  size = sizeof(value);
  ASSERT_TRUE(WinHttpQueryHeaders(x.request, WINHTTP_QUERY_CUSTOM, L"X-Two", value, &size, &index));
  EXPECT_STREQ(value, L"b");
  size = sizeof(value);
  EXPECT_FALSE(WinHttpQueryHeaders(x.request, WINHTTP_QUERY_CUSTOM, L"X-Two", value, &size, &index));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_WINHTTP_HEADER_NOT_FOUND));
  size = sizeof(value);
  EXPECT_FALSE(WinHttpQueryHeaders(x.request, WINHTTP_QUERY_CONTENT_LENGTH, nullptr, value, &size, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_WINHTTP_HEADER_NOT_FOUND));

  DWORD err = 0;
  // The chunk sizes and separators must be gone from what the caller reads, leaving just the body.
  EXPECT_EQ(ReadAll(x.request, &err), r.body);
  EXPECT_EQ(err, 0u);
}

TEST(WinHttp, TransferFailuresGiveWindowsNumbers) {
  struct Case {
    const char* name;
    HttpResponseScript script;
    // Zero means the head must arrive and the test goes on to the body. Otherwise the case ends
    // here and readError isn't looked at.
    DWORD receiveError;  // from WinHttpReceiveResponse
    DWORD readError;     // then from reading the body
  };
  HttpResponseScript stallHead;
  // Far longer than the 300 ms timeout used in the loop, so it is the client's limit that ends the
  // wait.
  stallHead.delayBeforeResponseMs = 30000;
  HttpResponseScript stallBody;
  stallBody.body = std::string(100, 'b');
  // The head and 10 of the 100 bytes get through, so receiving succeeds and the timeout shows up
  // only while reading.
  stallBody.stallAfterBodyBytes = 10;
  stallBody.stallMs = 30000;
  HttpResponseScript cut;
  cut.body = std::string(100, 'c');
  // The connection closes after 40 of the 100 bytes. The reader must report an error here, or a
  // caller would take the short body for a complete one.
  cut.closeAfterBodyBytes = 40;
  HttpResponseScript garbage;
  garbage.raw = "not http at all\r\n\r\n";
  std::vector<Case> cases = {
      {"stall before the head", stallHead, ERROR_WINHTTP_TIMEOUT, 0},
      {"stall in the body", stallBody, 0, ERROR_WINHTTP_TIMEOUT},
      {"cut in the body", cut, 0, ERROR_WINHTTP_CONNECTION_ERROR},
      {"not HTTP", garbage, ERROR_WINHTTP_INVALID_SERVER_RESPONSE, 0},
  };
  for (auto& c : cases) {
    // A new server for each case keeps a stalled or cut connection from affecting the next one.
    HttpSimServer server;
    server.Enqueue(c.script);
    Exchange x(server.port(), L"GET", L"/", 0, 300);
    // Sending succeeds in all four cases; the trouble lies in the answer and belongs to the later
    // calls.
    ASSERT_TRUE(WinHttpSendRequest(x.request, nullptr, 0, nullptr, 0, 0, 0)) << c.name;
    BOOL ok = WinHttpReceiveResponse(x.request, nullptr);
    if (c.receiveError) {
      EXPECT_FALSE(ok) << c.name;
      EXPECT_EQ(GetLastError(), c.receiveError) << c.name;
      continue;
    }
    ASSERT_TRUE(ok) << c.name;
    DWORD err = 0;
    // The partial text is dropped, as only the error that ended the reading matters.
    ReadAll(x.request, &err);
    EXPECT_EQ(err, c.readError) << c.name;
  }
}

TEST(WinHttp, ClosedPortCannotConnect) {
  Exchange x(ClosedPort(), L"GET", L"/");
  // WinHttpConnect only records the host and port. The connection is attempted here, so this is
  // where a closed port is reported.
  EXPECT_FALSE(WinHttpSendRequest(x.request, nullptr, 0, nullptr, 0, 0, 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_WINHTTP_CANNOT_CONNECT));
}

TEST(WinHttp, SelfSignedCertificateIsRefused) {
  HttpSimServer server(HttpSimServer::Options{true});
  Exchange x(server.port(), L"GET", L"/", WINHTTP_FLAG_SECURE);
  EXPECT_FALSE(WinHttpSendRequest(x.request, nullptr, 0, nullptr, 0, 0, 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_WINHTTP_SECURE_FAILURE));
  // The certificate is refused during the handshake, before any part of the request is sent, so
  // the server has nothing on record.
  EXPECT_TRUE(server.Requests().empty());
}

TEST(WinHttp, RedirectsAreFollowed) {
  HttpSimServer server;
  HttpResponseScript moved;
  // A 307 keeps the method and the body, so the client has to send "payload" a second time, to
  // /second.
  moved.status = 307;
  moved.reason = "Temporary Redirect";
  moved.headers = {{"Location", "/second"}};
  // Must not show up in the text read below, which belongs to the final response alone.
  moved.body = "ignored";
  server.Enqueue(moved);
  HttpResponseScript done;
  done.body = "final";
  server.Enqueue(done);
  Exchange x(server.port(), L"POST", L"/first");
  const std::string body = "payload";
  ASSERT_TRUE(WinHttpSendRequest(x.request, nullptr, 0, (void*)body.data(), DWORD(body.size()),
                                 DWORD(body.size()), 0));
  ASSERT_TRUE(WinHttpReceiveResponse(x.request, nullptr));
  EXPECT_EQ(QueryText(x.request, WINHTTP_QUERY_STATUS_CODE), L"200");
  DWORD err = 0;
  EXPECT_EQ(ReadAll(x.request, &err), "final");
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[1].method, "POST");
  EXPECT_EQ(reqs[1].target, "/second");
  EXPECT_EQ(reqs[1].body, "payload");
}

TEST(WinHttp, SeeOtherTurnsAPostIntoABodilessGet) {
  HttpSimServer server;
  HttpResponseScript other;
  other.status = 303;
  other.reason = "See Other";
  other.headers = {{"Location", "/result"}};
  // Only the 303 is queued. The request that follows it gets the server's default answer, expected
  // to be a 200.
  server.Enqueue(other);
  Exchange x(server.port(), L"POST", L"/form", 0, 2000);
  const std::string body = "a=1";
  ASSERT_TRUE(WinHttpSendRequest(x.request, nullptr, 0, (void*)body.data(), DWORD(body.size()),
                                 DWORD(body.size()), 0));
  ASSERT_TRUE(WinHttpReceiveResponse(x.request, nullptr));
  EXPECT_EQ(QueryText(x.request, WINHTTP_QUERY_STATUS_CODE), L"200");
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  // Unlike the 307 above, a 303 asks for the result with GET, so the body and its Content-Length
  // must both be dropped.
  EXPECT_EQ(reqs[1].method, "GET");
  EXPECT_FALSE(reqs[1].HasHeader("Content-Length"));
}

TEST(WinHttp, RequestHeaderRules) {
  HttpSimServer server;
  Exchange x(server.port(), L"GET", L"/");
  // Folds success and failure into one number, zero or the last error, so each rule below fits on
  // one line.
  auto add = [&](const wchar_t* text, DWORD flags) {
    return WinHttpAddRequestHeaders(x.request, text, DWORD(-1), flags) ? 0u : GetLastError();
  };
  EXPECT_EQ(add(L"X-A: 1", WINHTTP_ADDREQ_FLAG_ADD), 0u);
  // The lower-case name still counts as the X-A added before, so ADD_IF_NEW refuses it.
  EXPECT_EQ(add(L"x-a: 2", WINHTTP_ADDREQ_FLAG_ADD_IF_NEW), DWORD(ERROR_WINHTTP_HEADER_ALREADY_EXISTS));
  // Joins the new value to the existing one, giving "1, 3", which is checked at the end.
  EXPECT_EQ(add(L"X-A: 3", WINHTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA), 0u);
  // REPLACE without ADD needs a header to replace, and X-B was never set.
  EXPECT_EQ(add(L"X-B: 1", WINHTTP_ADDREQ_FLAG_REPLACE), DWORD(ERROR_WINHTTP_HEADER_NOT_FOUND));
  // Refused texts change nothing, not even their valid lines.
  EXPECT_EQ(add(L"X-C: 1\r\nno colon", WINHTTP_ADDREQ_FLAG_ADD), DWORD(ERROR_WINHTTP_INVALID_HEADER));
  // A bare CR inside a value is refused like the space in the name below, because either would
  // spoil the header lines that are sent.
  EXPECT_EQ(add(L"X-D: a\rInjected: 1", WINHTTP_ADDREQ_FLAG_ADD), DWORD(ERROR_WINHTTP_INVALID_HEADER));
  EXPECT_EQ(add(L"Bad Name: 1", WINHTTP_ADDREQ_FLAG_ADD), DWORD(ERROR_WINHTTP_INVALID_HEADER));
  // One text may hold several headers and may end in CRLF. X-E is removed on the next line, which
  // leaves X-F.
  EXPECT_EQ(add(L"X-E: 1\r\nX-F: 2\r\n", WINHTTP_ADDREQ_FLAG_ADD), 0u);
  EXPECT_EQ(add(L"X-E:", WINHTTP_ADDREQ_FLAG_REPLACE), 0u);  // empty value removes
  // Headers given at send time go after those added earlier, so X-G follows X-F.
  ASSERT_TRUE(WinHttpSendRequest(x.request, L"X-G: 7", DWORD(-1), nullptr, 0, 0, 0));
  ASSERT_TRUE(WinHttpReceiveResponse(x.request, nullptr));
  auto r = server.Requests().at(0);
  // X-B, X-C, X-D and the badly named header are absent because their calls failed, and X-E
  // because it was removed.
  EXPECT_EQ(r.HeaderNames(), (std::vector<std::string>{"Host", "X-A", "X-F", "X-G", "User-Agent"}));
  EXPECT_EQ(r.Header("X-A"), "1, 3");
}

TEST(WinHttp, CallsOutOfOrderAndWrongHandles) {
  HttpSimServer server;
  Exchange x(server.port(), L"POST", L"/");
  DWORD n = 0;
  char buf[4];
  // Nothing has been sent yet, so writing, receiving and reading are all refused for the handle's
  // state, and the request stays usable for the send further down.
  EXPECT_FALSE(WinHttpWriteData(x.request, "ab", 2, &n));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_WINHTTP_INCORRECT_HANDLE_STATE));
  EXPECT_FALSE(WinHttpReceiveResponse(x.request, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_WINHTTP_INCORRECT_HANDLE_STATE));
  EXPECT_FALSE(WinHttpReadData(x.request, buf, 4, &n));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_WINHTTP_INCORRECT_HANDLE_STATE));
  // A live handle of the wrong kind gets its own error, different from the one for a number that
  // was never a handle, as in the close call below.
  EXPECT_FALSE(WinHttpSendRequest(x.session, nullptr, 0, nullptr, 0, 0, 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_WINHTTP_INCORRECT_HANDLE_TYPE));
  EXPECT_FALSE(WinHttpCloseHandle(reinterpret_cast<HINTERNET>(0x7777)));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(WinHttpSetTimeouts(x.request, -2, 0, 0, 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

  // Announces 4 body bytes and supplies none, so the response can't be received until
  // WinHttpWriteData has delivered all four.
  ASSERT_TRUE(WinHttpSendRequest(x.request, nullptr, 0, nullptr, 0, 4, 0));
  EXPECT_FALSE(WinHttpReceiveResponse(x.request, nullptr));  // two bytes still owed
  EXPECT_EQ(GetLastError(), DWORD(ERROR_WINHTTP_INCORRECT_HANDLE_STATE));
  // Five bytes against four owed are refused as a whole. None are taken, which is why the next
  // write of four fits exactly and the server sees just "abcd".
  EXPECT_FALSE(WinHttpWriteData(x.request, "abcde", 5, &n));  // more than announced
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  ASSERT_TRUE(WinHttpWriteData(x.request, "abcd", 4, &n));
  ASSERT_TRUE(WinHttpReceiveResponse(x.request, nullptr));
  EXPECT_EQ(server.Requests().at(0).body, "abcd");

  // The agent name becomes a header line of its own, so a line break in it is rejected when the
  // session is opened.
  EXPECT_EQ(WinHttpOpen(L"a\r\nX: y", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // Only a host name is accepted here; a slash or an @ makes the text more than that.
  EXPECT_EQ(WinHttpConnect(x.session, L"evil.com/x@host", 80, 0), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_WINHTTP_INVALID_URL));
}

TEST(WinHttp, CrackUrl) {
  wchar_t scheme[16], host[64], path[64], extra[64], user[16], pass[16];
  // Clears the structure and sets all buffers and lengths anew each time, because a call replaces
  // the lengths with those of the parts it found. A URL length of 0 means the text is
  // zero-terminated.
  auto crack = [&](const wchar_t* url, DWORD flags, URL_COMPONENTS* uc) {
    *uc = URL_COMPONENTS{};
    uc->dwStructSize = sizeof(*uc);
    uc->lpszScheme = scheme;
    uc->dwSchemeLength = 16;
    uc->lpszHostName = host;
    uc->dwHostNameLength = 64;
    uc->lpszUrlPath = path;
    uc->dwUrlPathLength = 64;
    uc->lpszExtraInfo = extra;
    uc->dwExtraInfoLength = 64;
    uc->lpszUserName = user;
    uc->dwUserNameLength = 16;
    uc->lpszPassword = pass;
    uc->dwPasswordLength = 16;
    return WinHttpCrackUrl(url, 0, flags, uc) ? 0u : GetLastError();
  };
  URL_COMPONENTS uc;
  // ICU_DECODE turns %20 into a space and %41 into A. The host keeps its capital letter.
  ASSERT_EQ(crack(L"https://u:p@Example.com:8443/a%20b/c?x=%41#f", ICU_DECODE, &uc), 0u);
  EXPECT_STREQ(scheme, L"https");
  EXPECT_EQ(uc.nScheme, INTERNET_SCHEME_HTTPS);
  EXPECT_STREQ(host, L"Example.com");
  EXPECT_EQ(uc.nPort, 8443);
  EXPECT_STREQ(user, L"u");
  EXPECT_STREQ(pass, L"p");
  EXPECT_STREQ(path, L"/a b/c");
  // The query and the fragment come back as one piece, with the ? and # included.
  EXPECT_STREQ(extra, L"?x=A#f");
  // Counts the decoded "/a b/c" without its terminator; the escaped form would have been 8.
  EXPECT_EQ(uc.dwUrlPathLength, 6u);

  // The brackets stay part of the host, so the colons of the address aren't taken for a port. With
  // no port given, the scheme supplies 80.
  ASSERT_EQ(crack(L"http://[::1]/x", 0, &uc), 0u);
  EXPECT_STREQ(host, L"[::1]");
  EXPECT_EQ(uc.nPort, 80);
  EXPECT_EQ(uc.nScheme, INTERNET_SCHEME_HTTP);
  EXPECT_STREQ(extra, L"");

  // The scheme text is returned as written, though it is recognised in any case. A missing path
  // stays empty and doesn't become a slash.
  ASSERT_EQ(crack(L"HTTP://h", 0, &uc), 0u);
  EXPECT_STREQ(scheme, L"HTTP");
  EXPECT_STREQ(path, L"");

  struct {
    const wchar_t* url;
    DWORD error;
  } bad[] = {
      {L"127.0.0.1:8080/up", ERROR_WINHTTP_INVALID_URL},
      {L"localhost:8080/up", ERROR_WINHTTP_UNRECOGNIZED_SCHEME},
      {L"ftp://h/x", ERROR_WINHTTP_UNRECOGNIZED_SCHEME},
      {L"http:/h/x", ERROR_WINHTTP_INVALID_URL},
      {L"http://:80/x", ERROR_WINHTTP_INVALID_URL},
      {L"http://h:99999/x", ERROR_WINHTTP_INVALID_URL},
      {L"http://h:8a/x", ERROR_WINHTTP_INVALID_URL},
      {L"", ERROR_WINHTTP_INVALID_URL},
  };
  for (auto& b : bad) EXPECT_EQ(crack(b.url, 0, &uc), b.error) << b.url;

  // Too small a buffer: the size needed, terminator included.
  URL_COMPONENTS small{};
  small.dwStructSize = sizeof(small);
  wchar_t tiny[3];
  small.lpszHostName = tiny;
  small.dwHostNameLength = 3;
  // "abcd" needs 4 characters plus the terminator, 5 in all, and the buffer holds 3.
  EXPECT_FALSE(WinHttpCrackUrl(L"http://abcd/", 0, 0, &small));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(small.dwHostNameLength, 5u);

  // Without buffers the parts point into the URL.
  const wchar_t* url = L"http://host:1/p?q";
  URL_COMPONENTS ptrs{};
  ptrs.dwStructSize = sizeof(ptrs);
  // A null pointer with a non-zero length asks for a pointer into the URL. The lengths matter
  // then, since the parts aren't terminated there. The extra part was left at zero, so it stays
  // null.
  ptrs.dwHostNameLength = 1;
  ptrs.dwUrlPathLength = 1;
  ASSERT_TRUE(WinHttpCrackUrl(url, 0, 0, &ptrs));
  EXPECT_EQ(ptrs.lpszHostName, url + 7);
  EXPECT_EQ(ptrs.dwHostNameLength, 4u);
  EXPECT_EQ(ptrs.lpszUrlPath, url + 13);
  EXPECT_EQ(ptrs.dwUrlPathLength, 2u);
  EXPECT_EQ(ptrs.lpszExtraInfo, nullptr);
}

}  // namespace
