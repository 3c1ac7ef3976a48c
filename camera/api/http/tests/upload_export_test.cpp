// M_HTTPUploadFile through the built library, against the loopback HTTP
// server: the argument and session checks, the form as sent, refusals and
// the steps in the library log.
#include <ck_sim/http_sim_server.h>

#include <gtest/gtest.h>

#include "../../preview/tests/camera_library.h"
#include "http_test_files.h"

#include <string>

namespace {

using UploadFn = int (*)(const wchar_t*, const wchar_t*, const wchar_t*, int);

// Calls M_HTTPUploadFile in the built library and checks the marks it leaves: the return value of
// 1 or 0, the last error as "text|code", the request at the server and the lines in the log. SetUp
// finds the export, and StartSession opens the session that an upload needs to get past its
// checks. Log() ends that session, so a test reads the log after its last upload.
class UploadExport : public mvcam_test::CameraLibraryTest {
 protected:
  void SetUp() override {
    CameraLibraryTest::SetUp();
    // A failed ASSERT in the base SetUp leaves only that function. Without this check the lookup
    // would go on with a library that may not be loaded.
    if (HasFatalFailure()) return;
    upload = lib_.Get<UploadFn>("M_HTTPUploadFile");
    ASSERT_TRUE(upload && init_ && release_ && lastError_);
  }

  // A session with its library log running, which takes a document
  // camera: a virtual one.
  void StartSession() {
    VirtualCameras("[camera]\nvid = 3C4D\npid = A640\nformats = YUY2 640x480\n"
                   "procamp.sharpness = 0 6 1 4\n");
    // An ASSERT here leaves only this helper, so a test carries on after a failed start and its
    // uploads then report no session.
    ASSERT_EQ(init_(), 1);
  }

  // The library log as written; releasing the session first stops the log,
  // which writes out what is queued.
  std::wstring Log() {
    release_();
    // The base name is needed: a plain Log() would call this function again without end.
    return CameraLibraryTest::Log();
  }

  UploadFn upload = nullptr;
};

TEST_F(UploadExport, NullTextsThenNoSession) {
  ck_sim::HttpSimServer server;
  http_test::WriteFile(L"C:\\up\\a.dat", "a");
  // No session is open, yet the code is -4 and not -3: the arguments are checked before the
  // session.
  EXPECT_EQ(upload(nullptr, L"/p", L"C:\\up\\a.dat", server.port()), 0);
  EXPECT_EQ(LastError(), L"传入的参数非法(Error-4)|-4");
  EXPECT_EQ(upload(L"http://127.0.0.1", nullptr, L"C:\\up\\a.dat", server.port()), 0);
  EXPECT_EQ(upload(L"http://127.0.0.1", L"/p", nullptr, server.port()), 0);
  EXPECT_EQ(LastError(), L"传入的参数非法(Error-4)|-4");
  release_();
  EXPECT_EQ(upload(L"http://127.0.0.1", L"/p", L"C:\\up\\a.dat", server.port()), 0);
  EXPECT_EQ(LastError(), L"设备未初始化(Error-3)|-3");
  // None of the four calls got as far as a connection.
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(UploadExport, OneFileAsTrackdata) {
  StartSession();
  ck_sim::HttpSimServer server;
  // The count of 10 keeps the null and the 01 byte behind it, which a plain literal would lose or
  // cut short.
  http_test::WriteFile(L"C:\\up\\scan 1.jpg", std::string("\xFF\xD8 bytes\0\x01", 10));
  EXPECT_EQ(upload(L"http://127.0.0.1", L"/api/files", L"C:\\up\\scan 1.jpg", server.port()), 1);
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/api/files");
  EXPECT_EQ(requests[0].Header("Content-Type"), "multipart/form-data; boundary=--MORVEK-BOUNDARY--");
  // The caller does not choose the field name or type: the name is always "trackdata", and the
  // type falls back to application/octet-stream.
  EXPECT_EQ(requests[0].body, "----MORVEK-BOUNDARY--\r\n"
                              "Content-Disposition: form-data; name=\"trackdata\"; filename=\"scan 1.jpg\"\r\n"
                              "Content-Type: application/octet-stream\r\n\r\n" +
                                  std::string("\xFF\xD8 bytes\0\x01", 10) +
                                  "\r\n----MORVEK-BOUNDARY----\r\n");
  std::wstring log = Log();
  // The start line shows the URL as server, colon, port and path joined, the same way the upload
  // builds it.
  const std::wstring start = L"M_HTTPUploadFile：准备将 C:\\up\\scan 1.jpg上传到 http://127.0.0.1:" +
                             std::to_wstring(server.port()) + L"/api/files";
  EXPECT_NE(log.find(start), std::wstring::npos) << log;
  EXPECT_NE(log.find(L"M_HTTPUploadFile：HTTP上传成功"), std::wstring::npos);
}

TEST_F(UploadExport, RefusalsAndFailures) {
  StartSession();
  ck_sim::HttpSimServer server;
  ck_sim::HttpResponseScript refused;
  refused.status = 404;
  refused.reason = "Not Found";
  // One answer is queued, for the first upload. The later ones fail before they send anything,
  // which the request count of 1 confirms.
  server.Enqueue(refused);
  http_test::WriteFile(L"C:\\up\\ok.dat", "x");
  http_test::WriteFile(L"C:\\up\\empty.dat", "");

  EXPECT_EQ(upload(L"http://127.0.0.1", L"/missing", L"C:\\up\\ok.dat", server.port()), 0);
  EXPECT_EQ(LastError(), L"HTTP上传失败(HTTP 404)(Error-92)|-92");
  // An empty file and a missing one both give -96, so the code alone does not tell them apart. No
  // status is added to the text because no answer came.
  EXPECT_EQ(upload(L"http://127.0.0.1", L"/up", L"C:\\up\\empty.dat", server.port()), 0);
  EXPECT_EQ(LastError(), L"HTTP上传失败(Error-96)|-96");
  EXPECT_EQ(upload(L"http://127.0.0.1", L"/up", L"C:\\up\\none.dat", server.port()), 0);
  EXPECT_EQ(LastError(), L"HTTP上传失败(Error-96)|-96");
  // No scheme: the URL cannot be split.
  EXPECT_EQ(upload(L"127.0.0.1", L"/up", L"C:\\up\\ok.dat", server.port()), 0);
  EXPECT_EQ(LastError(), L"HTTP上传失败(Error12005)|12005");
  EXPECT_EQ(server.Requests().size(), 1u);
  std::wstring log = Log();
  // The text ends at the open bracket because only this much of the line is compared, not what
  // follows it.
  EXPECT_NE(log.find(L"M_HTTPUploadFile：HTTP上传失败(HTTP 404) ("), std::wstring::npos) << log;
  EXPECT_NE(log.find(L"SetErrorMsg：HTTP上传失败(HTTP 404)(Error-92)"), std::wstring::npos);
}

}  // namespace
