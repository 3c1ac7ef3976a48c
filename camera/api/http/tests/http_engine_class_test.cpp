// CHTTPEngineClass as a caller uses it: the shipped header and
// libMVCameraInterface.so, against the loopback test server.
#include <HTTPEngineClass.h>

#include <ck_sim/http_sim_server.h>
#include <ck_test/loopback.h>
#include <gtest/gtest.h>

#include "http_test_files.h"

#include <string>
#include <vector>

namespace {

using ck_sim::HttpResponseScript;
using ck_sim::HttpSimServer;
using ck_test::ClosedPort;
using http_test::ReadFile;
using http_test::Wide;
using http_test::WriteFile;

// Drives CHTTPEngineClass over real loopback connections and compares the bytes that reach the
// server and the numbers that come back. The HttpEngine cases run once with engine 0 and once with
// engine 1; the plain cases cover one engine, or an object that has none. A case sets fields,
// files and options first, then calls PostToServer or GetFromServer, and only then reads
// server.Requests() for what was sent and Header or Body for what was answered. Each case starts
// its own server, so request indexes begin at 0.
constexpr int kWinHttp = 0;
constexpr int kWinInet = 1;

// Asks for the length with a null buffer, then fetches the text. The length counts the closing
// null, so one character is cut off at the end. A failed first call yields the code in angle
// brackets, such as <-97>, which makes a failed comparison readable.
std::wstring Header(CHTTPEngineClass& http, const wchar_t* name, int* rc = nullptr) {
  unsigned int length = 0;
  int r = http.GetResponseHeader(name, nullptr, length);
  if (rc) *rc = r;
  if (r != 0) return L"<" + std::to_wstring(r) + L">";
  std::wstring value(length, L'\0');
  r = http.GetResponseHeader(name, value.data(), length);
  if (rc) *rc = r;
  value.resize(length - 1);
  return value;
}

// Gets the size with a null buffer, then the bytes. The size has no closing null, unlike the
// length of a header, so nothing is cut off. With no response the size stays 0 and the result is
// empty; the return codes are not looked at here.
std::string Body(CHTTPEngineClass& http) {
  unsigned int size = 0;
  http.GetResponseData(nullptr, size);
  std::string data(size, '\0');
  http.GetResponseData(data.data(), size);
  return data;
}

// Both engines that transfer, WinHTTP (0) and WinINet (1).
class HttpEngine : public ::testing::TestWithParam<int> {
 protected:
  // The request line differs by engine: WinINet sends HTTP/1.0 and WinHTTP HTTP/1.1. The rest of
  // the expected request is the same for both.
  std::string Version() const { return GetParam() == kWinInet ? "HTTP/1.0" : "HTTP/1.1"; }
  std::wstring Url(const HttpSimServer& s, const char* path) const { return Wide(s.Url(path)); }
};

TEST_P(HttpEngine, MultipartFileAndFieldAsSent) {
  HttpSimServer server;
  const std::wstring file = L"C:\\scans\\page 1.jpg";
  // The count of 12 is needed because the data holds a null: 2 + 4 + 1 + 5 bytes. Without it the
  // string would end after "jpeg" and the case would not show that binary data survives.
  WriteFile(file, std::string("\xFF\xD8jpeg\0bytes", 12));
  CHTTPEngineClass http(GetParam());
  // The third argument puts the file name into the part header, without its folder. With false, as
  // in the boundary case below, the filename attribute is left out.
  ASSERT_EQ(http.AddFile(file.c_str(), L"img", true, L"image/jpeg"), 0);
  ASSERT_EQ(http.AddExtraInfo(L"user", L"\u5F20\u4E09"), 0);  // GBK by default
  ASSERT_EQ(http.PostToServer(Url(server, "/upload?x=1").c_str(), nullptr, nullptr), 0);

  // The boundary already has dashes of its own. Each delimiter puts two more in front, and the
  // closing one adds another two behind, hence four at each end of the last line. The field value
  // is two characters in GBK, D5C5 and C8FD.
  const std::string body =
      "----MORVEK-BOUNDARY--\r\n"
      "Content-Disposition: form-data; name=\"img\"; filename=\"page 1.jpg\"\r\n"
      "Content-Type: image/jpeg\r\n"
      "\r\n" +
      std::string("\xFF\xD8jpeg\0bytes", 12) +
      "\r\n"
      "----MORVEK-BOUNDARY--\r\n"
      "Content-Disposition: form-data; name=\"user\"\r\n"
      "\r\n"
      "\xD5\xC5\xC8\xFD\r\n"
      "----MORVEK-BOUNDARY----\r\n";
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  // The whole request is compared, so header order and spelling count too. A POST keeps the query
  // of its URL, here x=1.
  EXPECT_EQ(reqs[0].raw, "POST /upload?x=1 " + Version() + "\r\n"
                         "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"
                         "Connection: close\r\n"
                         "Content-Type: multipart/form-data; boundary=--MORVEK-BOUNDARY--\r\n"
                         "User-Agent: MV_HTTPEngine\r\n"
                         "Content-Length: " + std::to_string(body.size()) + "\r\n"
                         "\r\n" + body);
  EXPECT_EQ(Header(http, L"Code"), L"200");
}

TEST_P(HttpEngine, OctetStreamAndUrlEncodedBodies) {
  HttpSimServer server;
  WriteFile(L"C:\\a.bin", "AAA");
  WriteFile(L"C:\\b.bin", "BB");
  {
    // Each block has an engine of its own, so the files, fields and content type of the first
    // request cannot leak into the second.
    CHTTPEngineClass http(GetParam());
    http.SetContentType(1);
    http.AddFile(L"C:\\a.bin", nullptr, true, nullptr);
    http.AddFile(L"C:\\b.bin", nullptr, true, nullptr);
    http.AddExtraInfo(L"a", L"1");
    http.AddExtraInfo(L"B", L"x y&z");
    ASSERT_EQ(http.PostToServer(Url(server, "/o").c_str(), nullptr, nullptr), 0);
  }
  {
    CHTTPEngineClass http(GetParam());
    http.SetContentType(2);
    http.AddFile(L"C:\\a.bin", nullptr, true, nullptr);  // a url-encoded form carries no files
    http.AddExtraInfo(L"a", L"1");
    http.AddExtraInfo(L"B", L"2");
    ASSERT_EQ(http.PostToServer(Url(server, "/u").c_str(), nullptr, nullptr), 0);
  }
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  // The files are joined in the order they were added, with nothing between them or before the
  // fields: AAA, BB, then the pairs. The fields come out by name, not in the order added, and
  // capital B (0x42) sorts before a (0x61). The values go out as given, with the space and &
  // unescaped.
  EXPECT_EQ(reqs[0].body, "AAABBB=x y&z&a=1");
  EXPECT_EQ(reqs[0].Header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(reqs[1].body, "B=2&a=1");
  EXPECT_EQ(reqs[1].Header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_P(HttpEngine, GetSendsFieldsAsTheQuery) {
  HttpSimServer server;
  CHTTPEngineClass http(GetParam());
  http.AddExtraInfo(L"b", L"2");
  http.AddExtraInfo(L"a", L"1");
  http.AddRequestHeader(L"X-Token", L"abc");
  // A GET drops the URL's own query and writes the fields in its place, sorted by name: b was
  // added first, yet a=1 leads. A caller who needs a query parameter must pass it through
  // AddExtraInfo.
  ASSERT_EQ(http.GetFromServer(Url(server, "/page?dropped=yes").c_str(), nullptr, nullptr), 0);
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].raw, "GET /page?a=1&b=2 " + Version() + "\r\n"
                         "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"
                         "X-Token: abc\r\n"
                         "User-Agent: MV_HTTPEngine\r\n"
                         "\r\n");
}

TEST_P(HttpEngine, BoundarySetAfterAFileApplesToWhatFollows) {
  HttpSimServer server;
  WriteFile(L"C:\\f.txt", "F");
  CHTTPEngineClass http(GetParam());
  // The null field name becomes "file" and the null type becomes application/octet-stream, as the
  // expected body shows.
  ASSERT_EQ(http.AddFile(L"C:\\f.txt", nullptr, false, nullptr), 0);
  // The file part already has its delimiter by now and keeps it. Only the later field, the closing
  // line and the Content-Type header use NEW, so SetBoundary has to come before the first AddFile
  // if one boundary is to hold throughout.
  ASSERT_EQ(http.SetBoundary(L"NEW"), 0);
  http.AddExtraInfo(L"k", L"v");
  ASSERT_EQ(http.PostToServer(Url(server, "/").c_str(), nullptr, nullptr), 0);
  auto r = server.Requests().at(0);
  EXPECT_EQ(r.body,
            "----MORVEK-BOUNDARY--\r\n"
            "Content-Disposition: form-data; name=\"file\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n"
            "F\r\n"
            "--NEW\r\n"
            "Content-Disposition: form-data; name=\"k\"\r\n\r\n"
            "v\r\n"
            "--NEW--\r\n");
  EXPECT_EQ(r.Header("Content-Type"), "multipart/form-data; boundary=NEW");
}

TEST_P(HttpEngine, EmptyBodies) {
  HttpSimServer server;
  {
    CHTTPEngineClass http(GetParam());  // multipart with nothing: the closing line alone
    ASSERT_EQ(http.PostToServer(Url(server, "/").c_str(), nullptr, nullptr), 0);
  }
  // Unlike multipart, which has at least its closing line, these two types have no bytes to send
  // without a field or file. The post then ends with -100 before a request is made.
  for (int type : {1, 2}) {
    CHTTPEngineClass http(GetParam());
    http.SetContentType(type);
    EXPECT_EQ(http.PostToServer(Url(server, "/").c_str(), nullptr, nullptr), -100) << type;
  }
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 1u);  // nothing went out for the empty ones
  EXPECT_EQ(reqs[0].body, "----MORVEK-BOUNDARY----\r\n");
}

TEST_P(HttpEngine, ResponseHeadersData) {
  HttpSimServer server;
  HttpResponseScript r;
  r.status = 201;
  r.reason = "Created";
  r.headers = {{"Content-Type", "text/plain"}, {"X-Time", "10:20:30"}};
  r.body = std::string(3000, 'r');
  r.framing = HttpResponseScript::Framing::kChunked;
  // The 3000 bytes make four chunks of 700 and a last one of 200, so the engine has to join
  // several reads into one body.
  r.chunkSize = 700;
  server.Enqueue(r);
  CHTTPEngineClass http(GetParam());
  ASSERT_EQ(http.GetFromServer(Url(server, "/").c_str(), nullptr, nullptr), 0);
  EXPECT_EQ(Header(http, L"Code"), L"201");
  // The text is returned from right after the colon, so the space is part of the value and a
  // caller has to allow for it.
  EXPECT_EQ(Header(http, L"Content-Type"), L" text/plain");
  EXPECT_EQ(Header(http, L"X-Time"), L" 10");
  int rc = 0;
  // Names are matched with their case, so the lower-case spelling gives -97, the code for a header
  // that is not there.
  Header(http, L"content-type", &rc);
  EXPECT_EQ(rc, -97);
  // A chunked answer carries no Content-Length; its size is known only from the data.
  Header(http, L"Content-Length", &rc);
  EXPECT_EQ(rc, -97);
  EXPECT_EQ(Body(http), r.body);

  wchar_t small[4];
  unsigned int length = 4;
  // " text/plain" needs 11 characters and a closing null, 12 in all, so room for 4 gives -98.
  EXPECT_EQ(http.GetResponseHeader(L"Content-Type", small, length), -98);
  char tiny[10];
  // The same variable now counts bytes: 10 offered for a body of 3000.
  length = sizeof(tiny);
  EXPECT_EQ(http.GetResponseData(tiny, length), -98);

  const std::wstring saved = L"C:\\saved\\body.txt";
  WriteFile(saved, "old contents that are longer than nothing");
  // An existing file is replaced, not added to. A missing folder, as in the -94 below, is not
  // created.
  EXPECT_EQ(http.SaveFile(saved.c_str()), 0);
  EXPECT_EQ(ReadFile(saved), r.body);
  EXPECT_EQ(http.SaveFile(L"C:\\no such folder\\x.txt"), -94);
  // Reset drops the response, so there is nothing left to save (-95) and the body size is 0 again.
  http.Reset();
  EXPECT_EQ(http.SaveFile(saved.c_str()), -95);
  EXPECT_EQ(Body(http), "");
}

TEST_P(HttpEngine, BodyWithoutLengthIsReadToItsEnd) {
  HttpSimServer server;
  HttpResponseScript r;
  r.body = std::string(200000, 'e');
  r.framing = HttpResponseScript::Framing::kCloseDelimited;
  // The pause after 1000 of 200000 bytes must not be taken for the end of the body. With neither
  // length nor chunks, only the closed connection marks it.
  r.stallAfterBodyBytes = 1000;
  r.stallMs = 50;
  server.Enqueue(r);
  CHTTPEngineClass http(GetParam());
  ASSERT_EQ(http.GetFromServer(Url(server, "/").c_str(), nullptr, nullptr), 0);
  EXPECT_EQ(Body(http).size(), r.body.size());
}

// Failures of the transfer come back as positive Windows error numbers, while the engine's own
// refusals are negative. Here 12029 is no connection, 12005 a URL that cannot be split and 12002 a
// time-out.
TEST_P(HttpEngine, TransferFailuresGiveWindowsNumbers) {
  CHTTPEngineClass closed(GetParam());
  EXPECT_EQ(closed.GetFromServer(Wide("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/").c_str(),
                                 nullptr, nullptr),
            12029);
  EXPECT_EQ(closed.PostToServer(L"127.0.0.1:80/upload", nullptr, nullptr), 12005);

  HttpSimServer server;
  HttpResponseScript stall;
  stall.delayBeforeResponseMs = 30000;
  server.Enqueue(stall);
  CHTTPEngineClass http(GetParam());
  // The server holds its answer for 30000 ms, so the case ends early only if this much shorter
  // time-out is applied.
  http.SetTimeOut(2, 300);
  EXPECT_EQ(http.GetFromServer(Url(server, "/").c_str(), nullptr, nullptr), 12002);

  HttpSimServer tls(HttpSimServer::Options{true});
  CHTTPEngineClass secure(GetParam());
  // The two APIs number a failed TLS set-up differently, so a caller cannot test for one constant
  // across engines.
  EXPECT_EQ(secure.GetFromServer(Wide(tls.Url("/")).c_str(), nullptr, nullptr),
            GetParam() == kWinHttp ? 12175 : 12045);
}

// The lambda gives the cases readable names ending in WinHttp or WinInet instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Engines, HttpEngine, ::testing::Values(kWinHttp, kWinInet),
                         [](const auto& info) { return info.param == kWinHttp ? "WinHttp" : "WinInet"; });

TEST(HttpEngineClass, WinInetEndOfRequestIsTriedAFewTimes) {
  HttpSimServer server;
  HttpResponseScript stall;
  stall.delayBeforeResponseMs = 30000;
  server.Enqueue(stall);
  CHTTPEngineClass http(kWinInet);
  http.SetTimeOut(2, 200);
  http.AddExtraInfo(L"k", L"v");
  EXPECT_EQ(http.PostToServer(Wide(server.Url("/")).c_str(), nullptr, nullptr), 12002);
  // However often the end of the request is tried, the server has seen one POST: the form is not
  // sent again after the time-out.
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(HttpEngineClass, FileParts) {
  HttpSimServer server;
  WriteFile(L"C:\\in\\x.dat", "X");
  WriteFile(L"C:\\in\\empty.dat", "");
  CHTTPEngineClass http(kWinHttp);
  EXPECT_EQ(http.AddFile(L"C:\\in\\empty.dat", nullptr, true, nullptr), -96);
  EXPECT_EQ(http.AddFile(L"C:\\in\\missing.dat", nullptr, true, nullptr), -96);
  EXPECT_EQ(http.AddFile(L"C:\\in", nullptr, true, nullptr), -96);  // a folder
  // A quote would end the name attribute early, and a line break in the type below would begin a
  // header of its own. Both are refused with -96, the same code as a file that cannot be read.
  EXPECT_EQ(http.AddFile(L"C:\\in\\x.dat", L"bad\"name", true, nullptr), -96);
  EXPECT_EQ(http.AddFile(L"C:\\in\\x.dat", L"f", true, L"text/plain\r\nX-Evil: 1"), -96);
  // The file's name is the last part of the path, whichever separator it uses.
  EXPECT_EQ(http.AddFile(L"C:/in/x.dat", L"slash", true, nullptr), 0);
  // A name GBK cannot hold keeps its part header whole, with '?' for the gap.
  WriteFile(L"C:\\in\\\u4E2D\U0001F600.dat", "E");
  EXPECT_EQ(http.AddFile(L"C:\\in\\\u4E2D\U0001F600.dat", L"f", true, nullptr), 0);
  ASSERT_EQ(http.PostToServer(Wide(server.Url("/")).c_str(), nullptr, nullptr), 0);
  // The five refused files left nothing behind: the body holds just the two accepted parts, in the
  // order added. U+4E2D is D6D0 in GBK; the character after it has no GBK form and becomes a
  // single '?'.
  EXPECT_EQ(server.Requests().at(0).body,
            "----MORVEK-BOUNDARY--\r\n"
            "Content-Disposition: form-data; name=\"slash\"; filename=\"x.dat\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\nX\r\n"
            "----MORVEK-BOUNDARY--\r\n"
            "Content-Disposition: form-data; name=\"f\"; filename=\"\xD6\xD0?.dat\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\nE\r\n"
            "----MORVEK-BOUNDARY----\r\n");
}

TEST(HttpEngineClass, SettingsAndRefusals) {
  HttpSimServer server;
  CHTTPEngineClass http(kWinInet);
  EXPECT_EQ(http.SetContentType(5), 0);  // ignored: still multipart
  EXPECT_EQ(http.SetCodePage(65001), 0);
  EXPECT_EQ(http.AddExtraInfo(L"\u540D", L"\u5F20"), 0);
  EXPECT_EQ(http.AddExtraInfo(L"a\"b", L"v"), -1);
  EXPECT_EQ(http.AddExtraInfo(L"a\r\nb", L"v"), -1);
  EXPECT_EQ(http.AddRequestHeader(L"X-Ok", L"fine"), 0);
  EXPECT_EQ(http.AddRequestHeader(L"X-Bad", L"a\r\nX-Injected: 1"), -1);
  EXPECT_EQ(http.AddRequestHeader(L"Bad Name", L"v"), -1);
  // A refused setting leaves the earlier value in force, so the request below still carries the
  // default agent.
  EXPECT_EQ(http.SetAgent(L"agent\r\nX-Injected: 1"), -1);
  EXPECT_EQ(http.SetBoundary(L"b\r\n"), -1);
  // A time-out kind that is not known also returns 0, and the post below still goes through.
  EXPECT_EQ(http.SetTimeOut(7, 1), 0);
  ASSERT_EQ(http.PostToServer(Wide(server.Url("/")).c_str(), nullptr, nullptr), 0);
  auto r = server.Requests().at(0);
  EXPECT_EQ(r.Header("Accept-Charset"), "utf-8");
  EXPECT_EQ(r.Header("X-Ok"), "fine");
  EXPECT_FALSE(r.HasHeader("X-Injected"));
  EXPECT_EQ(r.Header("User-Agent"), "MV_HTTPEngine");
  // Both the name and the value are in UTF-8, three bytes each, where the default code page would
  // give two.
  EXPECT_NE(r.body.find("name=\"\xE5\x90\x8D\"\r\n\r\n\xE5\xBC\xA0\r\n"), std::string::npos);

  http.SetCodePage(936);
  http.Reset();  // the request headers go, the code page stays
  http.SetCodePage(20936);
  ASSERT_EQ(http.GetFromServer(Wide(server.Url("/")).c_str(), nullptr, nullptr), 0);
  // Accept-Charset is back although Reset dropped the request headers, and it names gbk with 20936
  // as the last code page asked for.
  EXPECT_EQ(server.Requests().at(1).Header("Accept-Charset"), "gbk");
}

TEST(HttpEngineClass, WithoutAnEngineEverythingFails) {
  // An engine number with no engine behind it does not fail in the constructor. The caller learns
  // of it from the -1 that each call returns.
  CHTTPEngineClass http(3);
  unsigned int length = 0;
  wchar_t w[4];
  char c[4];
  EXPECT_EQ(http.Reset(), -1);
  EXPECT_EQ(http.PostToServer(L"http://127.0.0.1/", nullptr, nullptr), -1);
  EXPECT_EQ(http.GetFromServer(L"http://127.0.0.1/", nullptr, nullptr), -1);
  EXPECT_EQ(http.GetResponseHeader(L"Code", w, length), -1);
  EXPECT_EQ(http.GetResponseData(c, length), -1);
  EXPECT_EQ(http.SaveFile(L"C:\\x"), -1);
  EXPECT_EQ(http.SetAgent(L"a"), -1);
  EXPECT_EQ(http.SetContentType(1), -1);
  EXPECT_EQ(http.AddRequestHeader(L"a", L"b"), -1);
  EXPECT_EQ(http.SetBoundary(L"b"), -1);
  EXPECT_EQ(http.SetCodePage(936), -1);
  EXPECT_EQ(http.AddExtraInfo(L"a", L"b"), -1);
  EXPECT_EQ(http.AddFile(L"C:\\x", nullptr, true, nullptr), -1);
  EXPECT_EQ(http.SetTimeOut(0, 1), -1);

  CHTTPEngineClass socket(2);  // settings work, transfers do not
  EXPECT_EQ(socket.AddExtraInfo(L"a", L"b"), 0);
  EXPECT_EQ(socket.PostToServer(L"http://127.0.0.1/", nullptr, nullptr), -1);
  EXPECT_EQ(socket.GetFromServer(L"http://127.0.0.1/", nullptr, nullptr), -1);
}

TEST(HttpEngineClass, CopiesShareOneEngine) {
  HttpSimServer server;
  HttpResponseScript r;
  r.body = "shared";
  server.SetDefault(r);
  auto original = std::make_unique<CHTTPEngineClass>(kWinHttp);
  CHTTPEngineClass copy(*original);
  CHTTPEngineClass assigned(3);
  // Both copies are made before the request. They can show its response only by sharing the
  // engine, not by having copied its state.
  assigned = *original;
  // Self-assignment must not let go of the engine it is about to keep.
  assigned = assigned;
  ASSERT_EQ(original->GetFromServer(Wide(server.Url("/")).c_str(), nullptr, nullptr), 0);
  // The engine outlives the object that created it, for as long as a copy still holds it.
  original.reset();
  EXPECT_EQ(Body(copy), "shared");  // the response of the one engine
  EXPECT_EQ(Body(assigned), "shared");
  // Assigning to one copy moves that copy alone to a new engine, which has no response yet; the
  // other keeps the old one.
  copy = CHTTPEngineClass(kWinInet);
  EXPECT_EQ(Body(copy), "");
  EXPECT_EQ(Body(assigned), "shared");
}

}  // namespace
