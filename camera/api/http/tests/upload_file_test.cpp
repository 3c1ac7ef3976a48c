// The upload behind M_HTTPUploadFile, against the loopback test server.
#include "upload_file.h"

#include <ck_sim/http_sim_server.h>
#include <gtest/gtest.h>

#include <chrono>

#include "http_test_files.h"

namespace {

using ck_sim::HttpResponseScript;
using ck_sim::HttpSimServer;
using http_test::WriteFile;
using mvcam::http::UploadFailureText;
using mvcam::http::UploadFileHelper;

// Calls UploadFileHelper directly, with no session, last error or log around it, and checks the
// outcome against what the server received. The helper builds the file part, joins server, port
// and path into a URL and posts it, then turns a status of 400 or more into -92. An outcome that
// failed before an answer keeps httpStatus at 0.
TEST(UploadFile, SendsTheFileAsTrackdata) {
  HttpSimServer server;
  WriteFile(L"C:\\track\\t1.dat", "track bytes");
  // Without a fifth argument the deadline is 0, which selects the default of 30000 ms.
  auto outcome = UploadFileHelper(L"http://127.0.0.1", L"/api/upload", L"C:\\track\\t1.dat", server.port());
  EXPECT_EQ(outcome.code, 0);
  EXPECT_EQ(outcome.httpStatus, 200);
  auto reqs = server.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].target, "/api/upload");
  EXPECT_EQ(reqs[0].version, "HTTP/1.0");
  EXPECT_EQ(reqs[0].body,
            "----MORVEK-BOUNDARY--\r\n"
            "Content-Disposition: form-data; name=\"trackdata\"; filename=\"t1.dat\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n"
            "track bytes\r\n"
            "----MORVEK-BOUNDARY----\r\n");
}

TEST(UploadFile, Failures) {
  HttpSimServer server;
  HttpResponseScript refused;
  refused.status = 500;
  refused.reason = "Internal Server Error";
  refused.body = "<html>error</html>";
  server.Enqueue(refused);
  WriteFile(L"C:\\track\\ok.dat", "x");
  WriteFile(L"C:\\track\\empty.dat", "");

  // The transfer itself succeeds here. The failure comes from the status, since 500 is not below
  // 400.
  auto status = UploadFileHelper(L"http://127.0.0.1", L"/up", L"C:\\track\\ok.dat", server.port());
  EXPECT_EQ(status.code, -92);  // not the code of an unreadable file
  EXPECT_EQ(status.httpStatus, 500);
  EXPECT_EQ(UploadFailureText(status), L"HTTP上传失败(HTTP 500)");

  // The helper returns as soon as the file part is refused, before it builds a URL.
  auto empty = UploadFileHelper(L"http://127.0.0.1", L"/up", L"C:\\track\\empty.dat", server.port());
  EXPECT_EQ(empty.code, -96);
  EXPECT_EQ(UploadFailureText(empty), L"HTTP上传失败");

  auto noScheme = UploadFileHelper(L"127.0.0.1", L"/up", L"C:\\track\\ok.dat", server.port());
  EXPECT_EQ(noScheme.code, 12005);
  EXPECT_EQ(server.Requests().size(), 1u);  // only the refused one went out
}

TEST(UploadFile, TheWholeUploadHasADeadline) {
  // The server answers a byte, then waits: each wait is shorter than the
  // time-outs between bytes, so only the deadline on the whole upload ends
  // it.
  HttpSimServer server;
  HttpResponseScript slow;
  slow.body = std::string(64, 'a');
  // One of the 64 bytes arrives, so the answer has begun when the server goes quiet for 3000 ms.
  slow.stallAfterBodyBytes = 1;
  slow.stallMs = 3000;
  server.Enqueue(slow);
  WriteFile(L"C:\\track\\slow.dat", "x");
  const auto start = std::chrono::steady_clock::now();
  auto outcome = UploadFileHelper(L"http://127.0.0.1", L"/up", L"C:\\track\\slow.dat", server.port(), 300);
  const auto spent = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(outcome.code, 12002);
  // The limit lies between the 300 ms deadline and the 3000 ms pause. Passing it shows that the
  // deadline ended the upload and not the server's next byte, with room for a slow machine.
  EXPECT_LT(spent, std::chrono::milliseconds(2500));
}

}  // namespace
