// The transfer module against the loopback test server: the multipart bytes
// it sends, how it reads the answers, and how downloads are named.
#include "file_transfer.h"

#include "module_state.h"

#include <ck_sim/http_sim_server.h>
#include <w32/path.h>
#include <w32/text.h>
#include <w32/unicode.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace velmora {
namespace {

using ck_sim::HttpResponseScript;
using ck_sim::HttpSimServer;

std::string Host(const std::string& windowsPath) { return w32::ToHostPath(windowsPath); }

void Write(const std::string& windowsPath, const std::string& bytes) {
  std::ofstream(Host(windowsPath), std::ios::binary) << bytes;
}

bool Exists(const std::string& windowsPath) {
  struct stat st;
  return stat(Host(windowsPath).c_str(), &st) == 0;
}

std::string Read(const std::string& windowsPath) {
  std::ifstream in(Host(windowsPath), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

HttpResponseScript Answer(std::string body, int status = 200,
                          std::vector<std::pair<std::string, std::string>> headers = {}) {
  HttpResponseScript r;
  r.status = status;
  r.reason = status == 200 ? "OK" : "Other";
  r.body = std::move(body);
  r.headers = std::move(headers);
  return r;
}

// An id of 32 characters in mixed case; it must come back from the answer unchanged.
const std::string kId = "0123456789abcdef0123456789ABCDEF";

// Gives each test its own loopback server and the two files to upload. The upload parameters and
// the error text live outside the fixture, so SetUp points the parameters at this server and
// clears the text left by an earlier test.
class WebTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir(Host("C:\\up").c_str(), 0755);
    mkdir(Host("C:\\down").c_str(), 0755);
    // The bytes hold a line break followed by two hyphens, which looks like the start of a
    // multipart boundary; the part must still arrive whole.
    Write("C:\\up\\a.jpg", std::string("\xFF\xD8jpeg\r\n--bytes", 14));
    Write("C:\\up\\b.png", "png bytes");
    SetParams(server_.Url("/upload"));
    SetErrorText(L"");
  }
  void SetParams(const std::string& url) {
    // The URL comes first, then the five values in the order in which they are sent as sysid,
    // aab301, yab003, loginid and busitype.
    theApp.m_uploadParam = {w32::Utf8ToWide(url), L"S1", L"中文", L"Y3", L"L4", L"B5"};
  }
  HttpSimServer server_;
};

TEST_F(WebTransfer, MultipartPartsInOrderWithGbkValues) {
  server_.SetPathResponse("/upload", Answer("{\"success\":true,\"data\":[{\"filename\":\"a.jpg\",\"fileid\":\"" +
                                            kId + "\"}]}"));
  ASSERT_EQ(upload_multi({L"C:\\up\\a.jpg", L"C:\\up\\b.png"}), 0);
  auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_FALSE(requests[0].HasHeader("Expect"));
  auto parts = ck_sim::SplitMultipart(requests[0].Header("Content-Type"), requests[0].body);
  // Five parameters, two parts for each of the two files and the closing submit make 5 + 4 + 1 =
  // 10.
  ASSERT_EQ(parts.size(), 10u);
  const char* names[] = {"sysid", "aab301", "yab003", "loginid", "busitype"};
  const std::string values[] = {"S1", w32::WideToMultiByte(L"中文"), "Y3", "L4", "B5"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(parts[i].name, names[i]);
    EXPECT_EQ(parts[i].contentType, "text");
    EXPECT_EQ(parts[i].data, values[i]);
  }
  // Pins the expected value to literal GBK bytes. The loop compares against the result of
  // WideToMultiByte, so a wrong default code page there could otherwise pass on both sides.
  EXPECT_EQ(values[1], "\xD6\xD0\xCE\xC4");
  EXPECT_EQ(parts[5].name, "sendfile");
  EXPECT_EQ(parts[5].filename, "a.jpg");
  EXPECT_EQ(parts[5].contentType, "image/jpeg");
  EXPECT_EQ(parts[5].data, Read("C:\\up\\a.jpg"));
  // The part after a file is named after that file and carries the same name as its data.
  EXPECT_EQ(parts[6].name, "a.jpg");
  EXPECT_EQ(parts[6].data, "a.jpg");
  EXPECT_EQ(parts[7].filename, "b.png");
  EXPECT_EQ(parts[7].data, "png bytes");
  EXPECT_EQ(parts[8].data, "b.png");
  EXPECT_EQ(parts[9].name, "submit");
  EXPECT_EQ(parts[9].data, "send");
  auto pairs = NewFileIdInfo();
  // Two files were sent but the answer names one, so the pairs come from the answer and not from
  // the upload list.
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].first, L"a.jpg");
  EXPECT_EQ(pairs[0].second, w32::Utf8ToWide(kId));
}

TEST_F(WebTransfer, BaseNameEndsBeforeQueryAndFollowsRedirects) {
  // The file on disk really has ?x=1 in its name. It must be opened under the full name, while the
  // parts show the name cut at the question mark.
  Write("C:\\up\\a.jpg?x=1", "q");
  HttpResponseScript moved = Answer("", 302, {{"Location", "/real"}});
  server_.SetPathResponse("/upload", moved);
  server_.SetPathResponse("/real", Answer("{\"success\":true}"));
  ASSERT_EQ(upload_multi({L"C:\\up\\a.jpg?x=1"}), 0);
  auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].target, "/real");
  // Many clients turn a POST into a GET after a 302. Here the method and the whole body must be
  // sent again, or the parts below would be missing.
  EXPECT_EQ(requests[1].method, "POST");
  auto parts = ck_sim::SplitMultipart(requests[1].Header("Content-Type"), requests[1].body);
  ASSERT_EQ(parts.size(), 8u);
  EXPECT_EQ(parts[6].name, "a.jpg");
  EXPECT_EQ(parts[6].data, "a.jpg");
  // The answer carries no fileid, so there is no pair, and none may linger from an earlier upload.
  EXPECT_TRUE(NewFileIdInfo().empty());
}

TEST_F(WebTransfer, AnswersAreClassified) {
  struct Case {
    std::string body;
    int status;
    int result;
    size_t pairs;
    std::wstring error;
  };
  const Case cases[] = {
      {"{\"success\":true,\"filename\":\"a.jpg\",\"fileid\":\"" + kId + "\"}", 200, 0, 1, L""},
      {"{\"success\":true,\"filename\":\"a.jpg\"}", 200, 0, 0, L""},
      {"<html>nothing</html>", 200, -19, 0, L"后台返回信息不符合格式要求"},
      {"{\"error\":\"1\",\"message\":\"bad one\"}}", 200, -18, 0, L"bad one"},
      {"{\"success\":false,\"message\":\"refused\"}}", 200, -18, 0, L"refused"},
      {"{\"message\":\"broken\"}}", 500, -18, 0, L"broken"},
      {"", 500, -18, 0, L"HTTP 500"},
      // Truncated and reordered keys: skipped, never read past the end.
      {"{\"success\":true,\"filename\":\"a.jpg\",\"fileid\":\"short", 200, 0, 0, L""},
      {"{\"success\":true,\"fileid\":\"" + kId + "\",\"filename\":\"a.jpg\"}", 200, 0, 0, L""},
      {"success filename", 200, 0, 0, L""},
      {"error message", 200, -18, 0, L""},
  };
  // A recognised success gives 0, a reported error or refusal gives -18 with the server's message,
  // and an unknown body gives -19. An empty body with status 500 falls back to the text HTTP 500.
  // The bare words in the last two cases show that the answer need not be valid JSON to be
  // classified.
  for (const Case& c : cases) {
    // Cleared for each case, so that the text of the case before cannot pass for this one's.
    SetErrorText(L"");
    server_.SetPathResponse("/upload", Answer(c.body, c.status));
    EXPECT_EQ(upload_multi({L"C:\\up\\b.png"}), c.result) << c.body;
    // Pairs are compared for accepted answers only; after a failure the test makes no demand on
    // the list.
    if (c.result == 0) EXPECT_EQ(NewFileIdInfo().size(), c.pairs) << c.body;
    EXPECT_EQ(ErrorText(), c.error) << c.body;
  }
}

TEST_F(WebTransfer, ParametersAndListCheckedFirst) {
  theApp.m_uploadParam = {L"x"};
  // One entry where six are expected gives -1, and an empty file list gives -3. Both are found
  // before anything is sent, as the empty request list shows.
  EXPECT_EQ(upload_multi({L"C:\\up\\a.jpg"}), -1);
  SetParams(server_.Url("/upload"));
  EXPECT_EQ(upload_multi({}), -3);
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(WebTransfer, NetworkFailuresAndStalls) {
  uint16_t closedPort;
  {
    // Starting a server and letting it go out of scope yields a port that was just free to use and
    // on which nothing listens any more.
    HttpSimServer gone;
    closedPort = gone.port();
  }
  SetParams("http://127.0.0.1:" + std::to_string(closedPort) + "/upload");
  int rc = upload_multi({L"C:\\up\\a.jpg"});
  EXPECT_GT(rc, 0);
  EXPECT_EQ(ErrorText(), L"网络异常");

  // The server waits 3000 ms against a limit of one second, so upload and download both end with
  // 28 instead of waiting for the answer.
  SetTransferStallSeconds(1);
  SetParams(server_.Url("/upload"));
  HttpResponseScript slow = Answer("{\"success\":true}");
  slow.delayBeforeResponseMs = 3000;
  server_.SetPathResponse("/upload", slow);
  EXPECT_EQ(upload_multi({L"C:\\up\\a.jpg"}), 28);
  server_.SetPathResponse("/file", slow);
  EXPECT_EQ(download2("C:\\down\\s.jpg", server_.Url("/file"), nullptr), 28);
  EXPECT_FALSE(Exists("C:\\down\\s.jpg"));
  // Put back, because the limit would otherwise stay at one second for later transfers in this
  // process.
  SetTransferStallSeconds(60);
}

TEST(WriteFileNames, ByContentTypeAndDisposition) {
  mkdir(Host("C:\\wf").c_str(), 0755);
  struct Case {
    const char* type;
    const char* headers;
    int result;
    const char* written;  // where the body lands; "" when nowhere
    const char* final;    // the final path reported
  };
  // The target is x.jpg in every row, and the type or else the served file name decides the
  // extension. From report.docx only .docx is used, giving x.docx; from ../../etc/x.sh only .sh,
  // still in the target folder. The final path is empty when a picture keeps the target name, yet
  // the userImage row reports x.jpg although the name is unchanged.
  const Case cases[] = {
      {"application/pdf", "", 0, "C:\\wf\\x.pdf", "C:\\wf\\x.pdf"},
      {"application/octet-stream", "Content-Disposition: attachment; filename=\"report.docx\"\r\n", 0,
       "C:\\wf\\x.docx", "C:\\wf\\x.docx"},
      {"image/jpeg", "", 0, "C:\\wf\\x.jpg", ""},
      {"", "", 0, "C:\\wf\\x.jpg", ""},
      {"image/bmp", "", -3, "", ""},
      {"application/vnd.ms-excel", "", 0, "C:\\wf\\x.xls", "C:\\wf\\x.xls"},
      {"text/plain", "", 0, "C:\\wf\\x.txt", "C:\\wf\\x.txt"},
      {"application/x", "Content-Disposition: attachment; filename=userImage\r\n", 0, "C:\\wf\\x.jpg", "C:\\wf\\x.jpg"},
      {"application/x", "Content-Disposition: attachment; filename=noext\r\n", -2, "", ""},
      {"application/x", "Content-Disposition: attachment; filename=\"..\\..\\evil.a/b\"\r\n", -2, "", ""},
      {"application/x", "Content-Disposition: attachment; filename=\"a.toolong\"\r\n", -2, "", ""},
      {"application/x", "Content-Disposition: attachment; filename=\"../../etc/x.sh\"\r\n", 0,
       "C:\\wf\\x.sh", "C:\\wf\\x.sh"},
  };
  for (const Case& c : cases) {
    // Every name a row can produce is removed first, so BODY from an earlier row cannot satisfy
    // this one.
    for (const char* p : {"C:\\wf\\x.jpg", "C:\\wf\\x.pdf", "C:\\wf\\x.docx", "C:\\wf\\x.xls",
                          "C:\\wf\\x.txt", "C:\\wf\\x.sh"})
      unlink(Host(p).c_str());
    std::string final;
    EXPECT_EQ(WriteFile("C:\\wf\\x.jpg", c.type, c.headers, "BODY", &final), c.result) << c.type << c.headers;
    EXPECT_EQ(final, c.final) << c.type << c.headers;
    if (*c.written) EXPECT_EQ(Read(c.written), "BODY") << c.written;
    else EXPECT_FALSE(Exists("C:\\wf\\x.jpg")) << c.type << c.headers;
  }
  // A missing folder is not created but gives -1, and the final path may be null.
  EXPECT_EQ(WriteFile("C:\\missing\\x.jpg", "image/png", "", "B", nullptr), -1);
}

TEST(WriteFileNames, APictureTakesTheExtensionOfItsType) {
  // The download target is n.tif whatever comes; the file's name follows
  // the type the server gave, so n.tif holds only a TIFF.
  mkdir(Host("C:\\pics").c_str(), 0755);
  const std::pair<const char*, const char*> cases[] = {
      {"image/jpeg", "C:\\pics\\n.jpg"}, {"image/png", "C:\\pics\\n.png"}, {"image/tiff", "C:\\pics\\n.tif"}};
  for (const auto& [type, written] : cases) {
    for (const char* p : {"C:\\pics\\n.tif", "C:\\pics\\n.jpg", "C:\\pics\\n.png"}) unlink(Host(p).c_str());
    std::string final;
    EXPECT_EQ(WriteFile("C:\\pics\\n.tif", type, "", "BODY", &final), 0) << type;
    EXPECT_EQ(Read(written), "BODY") << type;
    // The target's own name needs no report; another is reported.
    EXPECT_EQ(final, std::string(written) == "C:\\pics\\n.tif" ? "" : written) << type;
    if (std::string(written) != "C:\\pics\\n.tif") EXPECT_FALSE(Exists("C:\\pics\\n.tif")) << type;
  }
}

TEST_F(WebTransfer, DownloadsOnlyHttpAndNothingOnErrors) {
  server_.SetPathResponse("/doc", Answer("%PDF", 200, {{"Content-Type", "application/pdf"}}));
  HttpResponseScript moved = Answer("", 302, {{"Location", "/doc"}});
  server_.SetPathResponse("/moved", moved);
  server_.SetPathResponse("/missing", Answer("not here", 404, {{"Content-Type", "application/pdf"}}));
  HttpResponseScript toFile = Answer("", 302, {{"Location", "file:///etc/passwd"}});
  server_.SetPathResponse("/tofile", toFile);

  std::string final;
  // The extension comes from the type of the last answer in the redirect chain, so d.jpg becomes
  // d.pdf.
  EXPECT_EQ(download2("C:\\down\\d.jpg", server_.Url("/moved?k=secret"), &final), 0);
  EXPECT_EQ(final, "C:\\down\\d.pdf");
  EXPECT_EQ(Read("C:\\down\\d.pdf"), "%PDF");

  // The 404 answer has a body and a PDF type, so both the requested name and the .pdf name are
  // checked for a stray file.
  EXPECT_EQ(download2("C:\\down\\m.jpg", server_.Url("/missing"), nullptr), 22);
  EXPECT_FALSE(Exists("C:\\down\\m.jpg"));
  EXPECT_FALSE(Exists("C:\\down\\m.pdf"));
  EXPECT_GT(download2("C:\\down\\f.jpg", "file:///etc/passwd", nullptr), 0);
  // The file scheme must fail when it arrives by redirect as well as when it is asked for
  // directly.
  EXPECT_GT(download2("C:\\down\\f.jpg", server_.Url("/tofile"), nullptr), 0);
  EXPECT_FALSE(Exists("C:\\down\\f.jpg"));
}

TEST(TransferLogs, SecretsAndQueriesAreHidden) {
  // Header names match in any case, as the lower-case cookie line shows, and the value is hidden
  // up to the line end.
  EXPECT_EQ(MaskSecrets("HTTP/1.1 200 OK\r\nSet-Cookie: s=1\r\ncookie: t\r\nAuthorization: Basic x\r\nX: y\r\n"),
            "HTTP/1.1 200 OK\r\nSet-Cookie: ***\r\ncookie: ***\r\nAuthorization: ***\r\nX: y\r\n");
  EXPECT_EQ(UrlForLog("https://u:p@host:8/a/b?token=1#f"), "https://host:8/a/b");
  // An @ after the first slash of the path belongs to the path and does not mark a user name.
  EXPECT_EQ(UrlForLog("http://host/a@b"), "http://host/a@b");
}

TEST(CutGbk, NeverSplitsACharacter) {
  // The text is two characters of two bytes each. A limit of 3 falls inside the second one, so the
  // cut moves back to 2.
  EXPECT_EQ(CutGbk("\xD6\xD0\xCE\xC4", 3), "\xD6\xD0");
  EXPECT_EQ(CutGbk("ab\xD6\xD0", 3), "ab");
  EXPECT_EQ(CutGbk("abc", 127), "abc");
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

TEST(TransferTls, TrustsOnlyTheCaNamedByW32CaFile) {
  const std::string caFile = w32::ToHostPath(std::string("C:\\test-ca.pem"));
  HttpSimServer::Options options;
  options.tls = true;
  options.caFile = caFile;
  HttpSimServer server(options);
  server.SetPathResponse("/upload", {.body = "{\"success\":true}"});
  server.SetPathResponse("/doc", {.headers = {{"Content-Type", "application/pdf"}}, .body = "%PDF"});
  mkdir(Host("C:\\up").c_str(), 0755);
  Write("C:\\up\\a.jpg", "jpeg");
  theApp.m_uploadParam = {w32::Utf8ToWide(server.Url("/upload")), L"1", L"2", L"3", L"4", L"5"};

  // The same process fails here and succeeds after setenv below, so the variable has to be read
  // again for a later transfer and not just once at the start.
  unsetenv("W32_CA_FILE");
  EXPECT_EQ(upload_multi({L"C:\\up\\a.jpg"}), 60);  // the peer's certificate is not trusted
  EXPECT_EQ(ErrorText(), L"网络异常");

  setenv("W32_CA_FILE", caFile.c_str(), 1);
  EXPECT_EQ(upload_multi({L"C:\\up\\a.jpg"}), 0);
  // The same server is now addressed as localhost, so its certificate has to be valid for that
  // name too.
  theApp.m_uploadParam[0] = L"https://localhost:" + std::to_wstring(server.port()) + L"/upload";
  EXPECT_EQ(upload_multi({L"C:\\up\\a.jpg"}), 0);
  auto requests = server.Requests();
  // Three uploads were tried, but the first stopped at the certificate and never became an HTTP
  // request.
  ASSERT_EQ(requests.size(), 2u);
  auto parts = ck_sim::SplitMultipart(requests[1].Header("Content-Type"), requests[1].body);
  // With one file there are 5 + 2 + 1 = 8 parts, and the file itself is at index 5.
  ASSERT_EQ(parts.size(), 8u);
  EXPECT_EQ(parts[5].data, "jpeg");

  mkdir(Host("C:\\down").c_str(), 0755);
  std::string final;
  EXPECT_EQ(download2("C:\\down\\t.jpg", server.Url("/doc"), &final), 0);
  EXPECT_EQ(final, "C:\\down\\t.pdf");
  unsetenv("W32_CA_FILE");
}

}  // namespace
}  // namespace velmora
