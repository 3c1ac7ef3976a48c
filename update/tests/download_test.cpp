/*
 * Checks update::DownloadFile against a local HTTPS server, and LoggableUrl on plain strings. Each
 * download test gets a fresh folder and server, scripts the answers per path, starts the transfer
 * and then looks at both the returned result and the disk. The target path and its ".part"
 * neighbour show whether a transfer finished, was refused or left something behind. The CA
 * variable must be set before a transfer starts, since it is what makes the fixture's server
 * trusted.
 */
#include "download.h"
#include "signing.h"

#include <ck_sim/http_sim_server.h>
#include <ck_test/test_env.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

namespace {

using ck_sim::HttpResponseScript;
using ck_sim::HttpSimServer;

using update_test::Exists;

// headers is empty for plain answers; the redirect test uses it to pass a Location.
HttpResponseScript Answer(int status, std::string body,
                          std::vector<std::pair<std::string, std::string>> headers = {}) {
  HttpResponseScript script;
  script.status = status;
  script.reason = status < 300 ? "OK" : "Not OK";
  script.body = std::move(body);
  script.headers = std::move(headers);
  return script;
}

// An HTTPS test server whose CA the transfer layer trusts for the test.
class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ck_test::MakeTempDir("download");
    HttpSimServer::Options options;
    options.tls = true;
    options.caFile = dir_ + "/ca.pem";
    server_ = std::make_unique<HttpSimServer>(options);
    setenv("W32_CA_FILE", options.caFile.c_str(), 1);
  }
  // The untrusted certificate test has already unset the variable by now; unsetting it twice does
  // no harm.
  void TearDown() override { unsetenv("W32_CA_FILE"); }
  std::string Target() const { return dir_ + "/Update.zip"; }
  std::string dir_;
  std::unique_ptr<HttpSimServer> server_;
};

TEST_F(DownloadTest, BodyArrivesOverHttps) {
  server_->SetPathResponse("/Update.zip", Answer(200, std::string(100000, 'z')));
  auto result = update::DownloadFile(server_->Url("/Update.zip"), Target());
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.bytes, 100000);
  EXPECT_EQ(update_test::ReadFile(Target()), std::string(100000, 'z'));
  EXPECT_FALSE(Exists(Target() + ".part"));
}

TEST_F(DownloadTest, ErrorStatusesFailAndKeepTheOldFile) {
  for (int status : {404, 500}) {
    // Written anew on each pass, so the 500 case starts from known content and not from whatever
    // the 404 case left.
    update_test::WriteFile(Target(), "old");
    server_->SetPathResponse("/Update.zip", Answer(status, "error page"));
    auto result = update::DownloadFile(server_->Url("/Update.zip"), Target());
    EXPECT_FALSE(result.ok) << status;
    // The HTTP status is reported on failure too, not just on success.
    EXPECT_EQ(result.status, status);
    EXPECT_EQ(update_test::ReadFile(Target()), "old");
    EXPECT_FALSE(Exists(Target() + ".part"));
  }
}

// A successful result doesn't imply that a file exists: with zero bytes received, ok is true and
// the target is absent. Callers that open the file have to allow for this.
TEST_F(DownloadTest, EmptyBodySucceedsWithoutAFile) {
  server_->SetPathResponse("/Update.zip", Answer(200, ""));
  auto result = update::DownloadFile(server_->Url("/Update.zip"), Target());
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.bytes, 0);
  EXPECT_FALSE(Exists(Target()));
}

TEST_F(DownloadTest, SchemesOtherThanHttpAreRefused) {
  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "nonsense"}) {
    auto result = update::DownloadFile(url, Target());
    EXPECT_FALSE(result.ok) << url;
    EXPECT_FALSE(Exists(Target()));
  }
}

TEST_F(DownloadTest, RedirectsAreBoundedAndStaySchemeChecked) {
  // Builds the chain /r0 to /r6, where /r0 to /r5 redirect and /r6 answers 200. Starting at /r0
  // takes six redirects and fails; starting at /r1 takes five and succeeds, so five is the limit.
  for (int i = 0; i < 6; ++i)
    server_->SetPathResponse("/r" + std::to_string(i),
                             Answer(302, "", {{"Location", server_->Url("/r" + std::to_string(i + 1))}}));
  server_->SetPathResponse("/r6", Answer(200, "end"));
  EXPECT_FALSE(update::DownloadFile(server_->Url("/r0"), Target()).ok);  // six redirects
  auto five = update::DownloadFile(server_->Url("/r1"), Target());
  EXPECT_TRUE(five.ok) << five.error;

  server_->SetPathResponse("/tofile", Answer(302, "", {{"Location", "file:///etc/hostname"}}));
  // Uses a different target because the five-redirect download has already written to Target(),
  // where an existence check would prove nothing.
  EXPECT_FALSE(update::DownloadFile(server_->Url("/tofile"), dir_ + "/f").ok);
  EXPECT_FALSE(Exists(dir_ + "/f"));
}

TEST_F(DownloadTest, StallFailsAndLeavesNoPartialFile) {
  HttpResponseScript stall = Answer(200, std::string(5000, 's'));
  // The server sends 1000 of the 5000 bytes and then pauses for 4 seconds. With a stall limit of 1
  // second, the transfer gives up during the pause, after part of the body has been sent.
  stall.stallAfterBodyBytes = 1000;
  stall.stallMs = 4000;
  server_->SetPathResponse("/Update.zip", stall);
  update::DownloadLimits limits;
  limits.stallSeconds = 1;
  auto result = update::DownloadFile(server_->Url("/Update.zip"), Target(), limits);
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(Exists(Target()));
  EXPECT_FALSE(Exists(Target() + ".part"));
}

TEST_F(DownloadTest, UntrustedCertificateFails) {
  unsetenv("W32_CA_FILE");
  HttpSimServer::Options options;
  options.tls = true;  // self-signed, trusted by nobody
  HttpSimServer selfSigned(options);
  selfSigned.SetPathResponse("/Update.zip", Answer(200, "x"));
  EXPECT_FALSE(update::DownloadFile(selfSigned.Url("/Update.zip"), Target()).ok);
  EXPECT_FALSE(Exists(Target()));
}

TEST(LoggableUrl, DropsUserInfoAndQuery) {
  EXPECT_EQ(update::LoggableUrl("https://u:p@h:1/a/b?token=x#f"), "https://h:1/a/b");
  // An "@" after the first slash of the path is part of the path, not the end of user info, so
  // this URL stays whole.
  EXPECT_EQ(update::LoggableUrl("http://h/a@b"), "http://h/a@b");
  EXPECT_EQ(update::LoggableUrl("http://h"), "http://h");
}

}  // namespace
