// WinINet-shaped calls against the loopback test server.
#include <w32/error.h>
#include <w32/wininet.h>

#include <ck_sim/http_sim_server.h>
#include <gtest/gtest.h>

#include "net_test_util.h"

#include <string>
#include <vector>

namespace {

using ck_sim::HttpResponseScript;
using ck_sim::HttpSimServer;
using net_test::ClosedPort;

using InternetHandle = net_test::InternetHandle<InternetCloseHandle>;

// Drives WinINet-style calls against a scripted loopback server and checks the bytes it received,
// the answers read back and the error numbers. An Exchange opens session, connection and request
// in member order and closes them in reverse. Timeouts are set on the session before the
// connection is opened, because a connection takes over its session's options. A test sends either
// with HttpSendRequest or with HttpSendRequestEx, InternetWriteFile and HttpEndRequest in that
// order, and only then queries headers and reads the body.
struct Exchange {
  InternetHandle session;
  InternetHandle connect;
  InternetHandle request;
  // If setting the timeouts fails, connect stays null and so does request, so checking request is
  // enough. Each request also gets the flags against cache writes and cookies, which keeps one
  // test from leaving state for another.
  Exchange(uint16_t port, const wchar_t* verb, const wchar_t* path, DWORD flags = 0,
           DWORD timeoutMs = 5000, const wchar_t* user = nullptr, const wchar_t* password = nullptr)
      : session(InternetOpen(L"TestAgent", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)),
        connect(SetTimeouts(session, timeoutMs)
                    ? InternetConnect(session, L"127.0.0.1", port, user, password,
                                      INTERNET_SERVICE_HTTP, 0, 0)
                    : nullptr),
        request(connect ? HttpOpenRequest(connect, verb, path, HTTP_VERSION, nullptr, nullptr,
                                          flags | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_COOKIES, 0)
                        : nullptr) {}

  // Sets every timeout to the same value and stops at the first option that is refused.
  static bool SetTimeouts(HINTERNET session, DWORD ms) {
    for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                         INTERNET_OPTION_RECEIVE_TIMEOUT, INTERNET_OPTION_DATA_SEND_TIMEOUT,
                         INTERNET_OPTION_DATA_RECEIVE_TIMEOUT})
      if (!InternetSetOption(session, option, &ms, sizeof(ms))) return false;
    return true;
  }
};

// A successful read of zero bytes marks the end. The buffer is smaller than the larger bodies on
// purpose of looping: 3000 bytes take four reads of 700 and one of 200 before the empty one.
std::string ReadToEnd(HINTERNET request, DWORD* lastError) {
  std::string out;
  *lastError = 0;
  char buf[700];
  for (;;) {
    DWORD got = 0;
    if (!InternetReadFile(request, buf, sizeof(buf), &got)) {
      *lastError = GetLastError();
      return out;
    }
    if (got == 0) return out;
    out.append(buf, got);
  }
}

TEST(WinInet, PostWithSendRequestExSpeaksHttp10) {
  HttpSimServer server;
  Exchange x(server.port(), L"POST", L"/form");
  ASSERT_TRUE(x.request);
  ASSERT_TRUE(HttpAddRequestHeaders(x.request, L"Connection: close\r\nContent-Type: application/octet-stream\r\n",
                                    DWORD(-1), HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE));
  INTERNET_BUFFERS in{};
  in.dwStructSize = sizeof(in);
  // Announces the whole body, which becomes Content-Length: 6. The two writes of 3 bytes must add
  // up to it.
  in.dwBufferTotal = 6;
  ASSERT_TRUE(HttpSendRequestEx(x.request, &in, nullptr, 0, 0));
  DWORD n = 0;
  ASSERT_TRUE(InternetWriteFile(x.request, "abc", 3, &n));
  ASSERT_TRUE(InternetWriteFile(x.request, "def", 3, &n));
  // Finishes the request and waits for the answer, so it has to come after the last write.
  ASSERT_TRUE(HttpEndRequest(x.request, nullptr, 0, 0));
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  // The protocol version comes from the HTTP_VERSION argument in Exchange and shows up as HTTP/1.0
  // in the request line.
  EXPECT_EQ(reqs[0].raw, "POST /form HTTP/1.0\r\n"
                         "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"
                         "Connection: close\r\n"
                         "Content-Type: application/octet-stream\r\n"
                         "User-Agent: TestAgent\r\n"
                         "Content-Length: 6\r\n"
                         "\r\n"
                         "abcdef");
}

TEST(WinInet, QueryInfoAndReadFile) {
  HttpSimServer server;
  HttpResponseScript r;
  r.status = 201;
  r.reason = "Created";
  r.headers = {{"Content-Type", "text/plain"}};
  r.body = std::string(3000, 'q');
  r.framing = HttpResponseScript::Framing::kChunked;
  r.chunkSize = 512;
  server.Enqueue(r);
  Exchange x(server.port(), L"GET", L"/");
  ASSERT_TRUE(HttpSendRequest(x.request, nullptr, 0, nullptr, 0));

  wchar_t code[16] = {};
  DWORD size = sizeof(code);
  ASSERT_TRUE(HttpQueryInfo(x.request, HTTP_QUERY_STATUS_CODE, code, &size, nullptr));
  EXPECT_STREQ(code, L"201");
  // On success the size is in bytes and leaves out the terminator, so "201" counts as 3
  // characters.
  EXPECT_EQ(size, 3 * sizeof(wchar_t));

  // Growing the buffer until the raw headers fit.
  std::vector<wchar_t> raw(4);
  size = DWORD(raw.size() * sizeof(wchar_t));
  ASSERT_FALSE(HttpQueryInfo(x.request, HTTP_QUERY_RAW_HEADERS_CRLF, raw.data(), &size, nullptr));
  ASSERT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  // After the failure size holds the bytes needed, terminator included. Dividing gives the new
  // character count, and size itself already fits the second call.
  raw.resize(size / sizeof(wchar_t));
  ASSERT_TRUE(HttpQueryInfo(x.request, HTTP_QUERY_RAW_HEADERS_CRLF, raw.data(), &size, nullptr));
  EXPECT_STREQ(raw.data(),
               L"HTTP/1.1 201 Created\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n");

  // The buffer works both ways: it carries the header name in and the value out, so the name is
  // gone afterwards.
  wchar_t custom[32] = L"content-type";
  size = sizeof(custom);
  ASSERT_TRUE(HttpQueryInfo(x.request, HTTP_QUERY_CUSTOM, custom, &size, nullptr));
  EXPECT_STREQ(custom, L"text/plain");

  DWORD avail = 0;
  ASSERT_TRUE(InternetQueryDataAvailable(x.request, &avail, 0, 0));
  EXPECT_GT(avail, 0u);
  DWORD err = 0;
  EXPECT_EQ(ReadToEnd(x.request, &err), r.body);
  EXPECT_EQ(err, 0u);
  // At the end of the body the call still succeeds and reports 0, so the end isn't mistaken for an
  // error.
  ASSERT_TRUE(InternetQueryDataAvailable(x.request, &avail, 0, 0));
  EXPECT_EQ(avail, 0u);
}

TEST(WinInet, ReadFileWaitsForTheWholeCount) {
  HttpSimServer server;
  HttpResponseScript r;
  r.body = "0123456789";
  // The server pauses for 100 ms after 3 of the 10 bytes. A read that returned whatever had
  // arrived would give 3 bytes instead of the 8 asked for.
  r.stallAfterBodyBytes = 3;
  r.stallMs = 100;
  server.Enqueue(r);
  Exchange x(server.port(), L"GET", L"/");
  ASSERT_TRUE(HttpSendRequest(x.request, nullptr, 0, nullptr, 0));
  char buf[10];
  DWORD got = 0;
  ASSERT_TRUE(InternetReadFile(x.request, buf, 8, &got));
  EXPECT_EQ(std::string(buf, got), "01234567");
  // Asks for 8 again but gets 2, since only the end of the body may cut a read short.
  ASSERT_TRUE(InternetReadFile(x.request, buf, 8, &got));
  EXPECT_EQ(std::string(buf, got), "89");
}

TEST(WinInet, FailuresGiveWindowsNumbers) {
  {
    Exchange x(ClosedPort(), L"GET", L"/");
    // InternetConnect makes no connection yet, so the closed port is noticed when the request is
    // sent.
    EXPECT_FALSE(HttpSendRequest(x.request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INTERNET_CANNOT_CONNECT));
  }
  {
    HttpSimServer server;
    HttpResponseScript stall;
    stall.delayBeforeResponseMs = 30000;
    server.Enqueue(stall);
    Exchange x(server.port(), L"POST", L"/", 0, 300);
    INTERNET_BUFFERS in{};
    in.dwStructSize = sizeof(in);
    in.dwBufferTotal = 1;
    ASSERT_TRUE(HttpSendRequestEx(x.request, &in, nullptr, 0, 0));
    DWORD n;
    ASSERT_TRUE(InternetWriteFile(x.request, "x", 1, &n));
    // The head and the one body byte are sent without trouble. The 300 ms limit runs out here,
    // where the answer is awaited.
    EXPECT_FALSE(HttpEndRequest(x.request, nullptr, 0, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INTERNET_TIMEOUT));
  }
  {
    HttpSimServer server(HttpSimServer::Options{true});
    Exchange x(server.port(), L"GET", L"/", INTERNET_FLAG_SECURE);
    EXPECT_FALSE(HttpSendRequest(x.request, nullptr, 0, nullptr, 0));
    // WinINet has a separate number for an unknown issuer, while the WinHTTP test gets one general
    // number for a failed secure connection.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INTERNET_INVALID_CA));
  }
}

TEST(WinInet, CredentialsAndRedirectFlag) {
  HttpSimServer server;
  HttpResponseScript moved;
  moved.status = 302;
  moved.reason = "Found";
  moved.headers = {{"Location", "/elsewhere"}};
  server.Enqueue(moved);
  // With automatic redirects off, the 302 itself is handed to the caller and /elsewhere is never
  // requested, hence the single request below.
  Exchange x(server.port(), L"GET", L"/", INTERNET_FLAG_NO_AUTO_REDIRECT, 5000, L"user", L"secret");
  ASSERT_TRUE(HttpSendRequest(x.request, nullptr, 0, nullptr, 0));
  DWORD code = 0, size = sizeof(code);
  ASSERT_TRUE(HttpQueryInfo(x.request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &code, &size, nullptr));
  EXPECT_EQ(code, 302u);
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  // The name and password given to InternetConnect go out with the very first request, without
  // waiting for a 401.
  EXPECT_EQ(reqs[0].Header("Authorization"), "Basic dXNlcjpzZWNyZXQ=");
}

TEST(WinInet, OptionsAreInheritedAndChecked) {
  InternetHandle session(InternetOpen(L"a", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
  DWORD ms = 1234;
  ASSERT_TRUE(InternetSetOption(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &ms, sizeof(ms)));
  // Opened after the option was set on the session, so it must start out with the session's 1234
  // ms.
  InternetHandle connect(InternetConnect(session, L"127.0.0.1", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  DWORD value = 0, size = sizeof(value);
  ASSERT_TRUE(InternetQueryOption(connect, INTERNET_OPTION_RECEIVE_TIMEOUT, &value, &size));
  EXPECT_EQ(value, 1234u);
  // The option takes a whole DWORD, so a length of 2 is refused.
  EXPECT_FALSE(InternetSetOption(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &ms, 2));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INTERNET_BAD_OPTION_LENGTH));
  EXPECT_FALSE(InternetSetOption(session, 9999, &ms, sizeof(ms)));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INTERNET_INVALID_OPTION));
  // Only the service number differs in kind from the calls above; 1 isn't INTERNET_SERVICE_HTTP,
  // and no handle is returned.
  EXPECT_EQ(InternetConnect(session, L"h", 21, nullptr, nullptr, 1, 0, 0), nullptr);
}

TEST(WinInet, CrackUrlUsesWinInetSchemeNumbers) {
  wchar_t host[32], path[32];
  URL_COMPONENTS uc{};
  uc.dwStructSize = sizeof(uc);
  uc.lpszHostName = host;
  uc.dwHostNameLength = 32;
  uc.lpszUrlPath = path;
  uc.dwUrlPathLength = 32;
  // Only the host and path have buffers; the other parts stay null with zero length and aren't
  // returned. The port comes from the scheme, and the three escaped bytes decode as UTF-8 to one
  // character.
  ASSERT_TRUE(InternetCrackUrl(L"https://h/%E4%B8%AD", 0, ICU_DECODE, &uc));
  EXPECT_EQ(uc.nScheme, INTERNET_SCHEME_HTTPS);
  EXPECT_EQ(uc.nPort, INTERNET_DEFAULT_HTTPS_PORT);
  EXPECT_STREQ(path, L"/\u4E2D");
}

}  // namespace
