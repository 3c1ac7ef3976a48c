// The updater's download run against the HTTPS test server.
#include "run_update.h"
#include "updater_client.h"

#include <ck_sim/http_sim_server.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using ck_sim::HttpResponseScript;
using ck_sim::HttpSimServer;
using update_test::Exists;
using update_test::ReadFile;
using vm_update::RunOutcome;

// The reason phrase follows the status: 200 gives "OK", while 404 and 500 give "Not OK".
HttpResponseScript Answer(int status, std::string body) {
  HttpResponseScript script;
  script.status = status;
  script.reason = status < 300 ? "OK" : "Not OK";
  script.body = std::move(body);
  return script;
}

// Gives each test its own client and HTTPS server, configured so that a run would fetch both files
// from that server. Tests script the answers per path before calling Run. server_ is declared
// after client_, so it is destroyed first.
class DownloadRun : public ::testing::Test {
 protected:
  void SetUp() override {
    HttpSimServer::Options options;
    options.tls = true;
    options.caFile = client_.Host("ca.pem");
    server_ = std::make_unique<HttpSimServer>(options);
    // Has to be set before Run, as the server's certificate is trusted only through this CA file.
    setenv("W32_CA_FILE", options.caFile.c_str(), 1);
    client_.Config("2", "0", server_->Url("/UpdateInfo.xml"), server_->Url("/Update.zip"));
    // rmdir removes the folder only if it is empty. Starting without it lets a test tell whether a
    // run created it.
    rmdir(client_.Host("UpdateFile").c_str());
  }
  // The environment belongs to the whole process, so the setting would otherwise carry over into
  // later tests.
  void TearDown() override { unsetenv("W32_CA_FILE"); }
  update_test::UpdaterClient client_;
  std::unique_ptr<HttpSimServer> server_;
};

TEST_F(DownloadRun, FetchesBothFilesAndAsksForTheInstall) {
  server_->SetPathResponse("/UpdateInfo.xml", Answer(200, "<UpdateInfo/>"));
  server_->SetPathResponse("/Update.zip", Answer(200, std::string(70000, 'z')));
  auto result = client_.Run();
  EXPECT_EQ(result.outcome, RunOutcome::kDownloaded);
  EXPECT_EQ(ReadFile(client_.Host("UpdateFile/UpdateInfo.xml")), "<UpdateInfo/>");
  EXPECT_EQ(ReadFile(client_.Host("UpdateFile/Update.zip")), std::string(70000, 'z'));
  EXPECT_EQ(client_.Flag("updateFileFlag"), "1");
  EXPECT_EQ(client_.Flag("endFlag"), "0");  // a download run reports no result
  EXPECT_EQ(client_.stops(), 1);
}

TEST_F(DownloadRun, ErrorAnswersFailWithoutTouchingTheFlag) {
  struct Case {
    int infoStatus, zipStatus;
    // True where the first download succeeds: with 200 and then 404, the XML stays on disk
    // although the run as a whole fails.
    bool infoKept;
  } cases[] = {{404, 200, false}, {500, 200, false}, {200, 404, true}, {200, 500, true}};
  for (const auto& c : cases) {
    server_->SetPathResponse("/UpdateInfo.xml", Answer(c.infoStatus, "<UpdateInfo/>"));
    server_->SetPathResponse("/Update.zip", Answer(c.zipStatus, "zip"));
    auto result = client_.Run();
    EXPECT_EQ(result.outcome, RunOutcome::kDownloadFailed) << c.infoStatus << " " << c.zipStatus;
    EXPECT_EQ(client_.Flag("updateFileFlag"), "2");
    EXPECT_EQ(Exists(client_.Host("UpdateFile/UpdateInfo.xml")), c.infoKept);
    EXPECT_FALSE(Exists(client_.Host("UpdateFile/Update.zip")));
    // The cases share one client folder. Without this, the XML kept by the 200/404 case would
    // satisfy the infoKept check of the 200/500 case even if that run saved nothing.
    std::remove(client_.Host("UpdateFile/UpdateInfo.xml").c_str());
  }
  EXPECT_EQ(client_.stops(), 4);
}

TEST_F(DownloadRun, AnEmptyAddressFetchesNothingButAsksForTheInstall) {
  // Replaces the addresses from SetUp. Only the zip address is empty, yet the XML isn't requested
  // either.
  client_.Config("2", "0", server_->Url("/UpdateInfo.xml"), "");
  auto result = client_.Run();
  EXPECT_EQ(result.outcome, RunOutcome::kDownloaded);
  EXPECT_EQ(client_.Flag("updateFileFlag"), "1");
  EXPECT_FALSE(Exists(client_.Host("UpdateFile")));
  EXPECT_TRUE(server_->Requests().empty());
  EXPECT_EQ(client_.stops(), 1);
}

TEST_F(DownloadRun, OnlyWebAddressesAreFetched) {
  client_.Config("2", "0", "file:///etc/hostname", server_->Url("/Update.zip"));
  EXPECT_EQ(client_.Run().outcome, RunOutcome::kDownloadFailed);
  EXPECT_FALSE(Exists(client_.Host("UpdateFile/UpdateInfo.xml")));
  EXPECT_EQ(client_.Flag("updateFileFlag"), "2");
}

}  // namespace
