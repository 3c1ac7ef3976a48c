/*
 * Drives a running host as a page would, over its socket connection and plain HTTP, and checks the
 * JSON answers and status codes. A fixture test typically opens a PageClient, creates a control
 * and passes the returned handle to later calls. Events sent during a call gather in page.events
 * and are checked once it has returned. The last test uses no fixture and runs control_host as a
 * child process.
 */
#include "host_fixture.h"

namespace webhost_test {
namespace {

// The answers carry these codes as signed 32-bit numbers, hence the casts: 0x80070005 compares as
// -2147024891.
constexpr int32_t kAccessDenied = static_cast<int32_t>(0x80070005u);
constexpr int32_t kBadParamCount = static_cast<int32_t>(0x8002000Eu);
constexpr int32_t kUnknownName = static_cast<int32_t>(0x80020006u);

// Origin and host name are checked separately: the second client has the listed origin and is
// still refused for its host.
TEST_F(HostTest, HandshakesFromUnlistedOriginsOrOtherHostsAreRefused) {
  PageClient stranger(port_, "http://evil.example");
  EXPECT_FALSE(stranger.open());
  PageClient rebound(port_, kOrigin, "evil.example:" + std::to_string(port_));
  EXPECT_FALSE(rebound.open());
  EXPECT_EQ(HttpGet(port_, "/ws", "127.0.0.1", nullptr, "http://other.example", true), 403);
  EXPECT_EQ(HttpGet(port_, "/control.js", "attacker.example"), 403);
  // With an accepted host an unknown path gives 404, so the 403 above comes from the host name and
  // not from the path.
  EXPECT_EQ(HttpGet(port_, "/nothing", "127.0.0.1"), 404);
  // and the host goes on serving
  PageClient page(port_);
  ASSERT_TRUE(page.open());
  EXPECT_EQ(page.Create()["ok"], true);
}

TEST_F(HostTest, UnlistedProgIdsAreNotCreated) {
  PageClient page(port_);
  ASSERT_TRUE(page.open());
  json answer = page.Create("Shell.Application");
  EXPECT_EQ(answer["ok"], false);
  EXPECT_EQ(answer["hresult"], kAccessDenied);
}

TEST_F(HostTest, OversizedOrMalformedMessagesCloseOnlyTheirConnection) {
  PageClient keep(port_);
  ASSERT_TRUE(keep.open());
  json created = keep.Create();
  ASSERT_EQ(created["ok"], true);
  // The first text is valid JSON padded to 5002 bytes, so only its size can close the connection.
  // The others are broken JSON, a call with handle 0 and no args, and an array where an object
  // belongs.
  for (std::string bad : {std::string(5000, ' ') + "{}", std::string("{not json"),
                          std::string(R"({"id":1,"op":"call","handle":0,"method":"x"})"),
                          std::string(R"([1,2])")}) {
    PageClient page(port_);
    ASSERT_TRUE(page.open());
    page.SendText(bad);
    EXPECT_TRUE(page.Next().is_null()) << bad.substr(0, 40);
  }
  // The control made before the bad messages must still answer under its old handle.
  json again = keep.Call(created["handle"], "VM_CheckOcx");
  EXPECT_EQ(again["result"], 1);
}

TEST_F(HostTest, MethodsByNameAndNumberWithTheirTypes) {
  PageClient page(port_);
  ASSERT_TRUE(page.open());
  json created = page.Create();
  ASSERT_EQ(created["ok"], true);
  int64_t h = created["handle"];
  ASSERT_EQ(created["methods"].size(), 47u);
  EXPECT_EQ(created["events"].size(), 3u);
  // A name the host did not list would be inserted as 0 by the lookups below, which matches
  // neither expected number.
  std::map<std::string, int> dispids;
  for (const auto& m : created["methods"]) dispids[m["name"]] = m["dispid"];
  EXPECT_EQ(dispids["AboutBox"], -552);
  EXPECT_EQ(dispids["VM_CheckTypeAndPic"], 46);
  EXPECT_EQ(page.Call(h, "VM_CheckOcx")["result"], 1);
  EXPECT_EQ(page.Ask({{"op", "call"}, {"handle", h}, {"dispid", 21}, {"args", json::array()}})["result"], 1);
  // Method names match whatever their case.
  EXPECT_EQ(page.Call(h, "vm_checkocx")["result"], 1);
  EXPECT_EQ(page.Call(h, "VM_Nothing")["hresult"], kUnknownName);
  EXPECT_EQ(page.Call(h, "VM_FormatPic", {1})["hresult"], kBadParamCount);
  EXPECT_EQ(page.Call(h, "VM_CheckPathEmpty", {"C:\\none"})["result"], true);
  EXPECT_EQ(page.Call(h, "VM_GetScanList")["result"], json::array());
  EXPECT_EQ(page.Call(h, "VM_GetErrorMsg")["result"], json::array({""}));
  // The scanner library and the manager lie beside the control in the build.
  EXPECT_EQ(page.Call(h, "VM_InitScan")["result"], 0);
  EXPECT_EQ(page.Ask({{"op", "resize"}, {"handle", h}, {"width", 320}, {"height", 200}})["ok"], true);
  // Release comes near the end because the handle is dead afterwards: the next call is answered
  // with ok false.
  EXPECT_EQ(page.Ask({{"op", "release"}, {"handle", h}})["ok"], true);
  EXPECT_EQ(page.Call(h, "VM_CheckOcx")["ok"], false);
}

TEST_F(HostTest, EveryMethodAnswersByNumberAndByName) {
  PageClient page(port_);
  ASSERT_TRUE(page.open());
  json created = page.Create();
  int64_t h = created["handle"];
  for (const auto& m : created["methods"]) {
    // The arguments follow the listed parameter types: a string gets a path, a long gets 0 and any
    // other type an empty array.
    json args = json::array();
    for (const auto& p : m["params"]) {
      if (p == "long") args.push_back(0);
      else if (p == "string") args.push_back("Q:\\nowhere");
      else args.push_back(json::array());
    }
    json byNumber = page.Ask({{"op", "call"}, {"handle", h}, {"dispid", m["dispid"]}, {"args", args}});
    // Here ok means that the call got through; the method may still return a failure code of its
    // own for such arguments.
    EXPECT_EQ(byNumber["ok"], true) << m.dump();
    json byName = page.Call(h, m["name"], args);
    EXPECT_EQ(byName["ok"], true) << m.dump();
    const json& result = byName["result"];
    if (m["result"] == "VARIANT") {
      EXPECT_TRUE(result.is_array()) << m.dump();
    } else if (m["result"] == "bool") {
      EXPECT_TRUE(result.is_boolean()) << m.dump();
    } else if (m["result"] == "long") {
      EXPECT_TRUE(result.is_number_integer()) << m.dump();
    }
  }
}

TEST_F(HostTest, UnregisteringTheLibraryRemovesItsClass) {
  std::string client = w32::ToHostPath(std::string("C:\\client"));
  ck_test::ChildProcess unreg({ck_test::BinDir() + "/control_host", "--unregister",
                               client + "/libVelmoraScanner.so"});
  ASSERT_EQ(unreg.Finish(), 0);
  PageClient page(port_);
  ASSERT_TRUE(page.open());
  // The ProgID is still allowed, so the failure is an unknown class and not kAccessDenied.
  json answer = page.Create();
  EXPECT_EQ(answer["ok"], false);
  EXPECT_EQ(answer["hresult"], static_cast<int32_t>(0x800401F3u));  // CO_E_CLASSSTRING
}

TEST_F(HostTest, WaitingMethodsSendTheirEventBeforeTheirAnswer) {
  PageClient page(port_);
  ASSERT_TRUE(page.open());
  int64_t h = page.Create()["handle"];
  json answer = page.Call(h, "VM_AnanlysisAndDownload", {json::array(), 0});
  EXPECT_EQ(answer["result"], 0);
  answer = page.Call(h, "VM_UploadPic_Multi_thread");
  EXPECT_EQ(answer["result"], 0);
  // an array with a hole: the hole cannot be read and is skipped
  answer = page.Call(h, "VM_CheckDev_thread", {{"cam*9", nullptr, "other*9"}, 3});
  EXPECT_EQ(answer["result"], 0);
  // An entry without a star still returns 0; the failure travels in the event, whose argument is
  // -1.
  answer = page.Call(h, "VM_CheckDev_thread", {{"malformed"}, 1});
  EXPECT_EQ(answer["result"], 0);
  // Each of the four calls sent one event, in call order. The assert guards the indexes below.
  ASSERT_EQ(page.events.size(), 4u);
  EXPECT_EQ(page.events[0]["event"], "EndDownload");
  EXPECT_EQ(page.events[0]["args"], json::array({0}));
  EXPECT_EQ(page.events[1]["event"], "EndUpload");
  EXPECT_EQ(page.events[2]["event"], "EndCheckDev");
  EXPECT_EQ(page.events[2]["args"], json::array({0}));
  EXPECT_EQ(page.events[3]["args"], json::array({-1}));
  EXPECT_EQ(page.Call(h, "VM_GetCheckInfo")["result"], json::array({"NULL"}));
}

TEST_F(HostTest, APageThatLeavesMidCallFreesItsControlsAndTheHostGoesOn) {
  for (int i = 0; i < 5; ++i) {
    PageClient page(port_);
    ASSERT_TRUE(page.open());
    int64_t h = page.Create()["handle"];
    // SendText does not wait for an answer as Call does, so the page can close while the check is
    // still running.
    page.SendText(json{{"id", 99}, {"op", "call"}, {"handle", h}, {"method", "VM_CheckDev_thread"},
                       {"args", {{"a*1", "b*2"}, 2}}}
                      .dump());
    page.Close();
  }
  PageClient page(port_);
  ASSERT_TRUE(page.open());
  EXPECT_EQ(page.Call(page.Create()["handle"], "VM_CheckOcx")["result"], 1);
}

TEST_F(HostTest, TheShimIsServedToLoopbackHosts) {
  std::string body;
  ASSERT_EQ(HttpGet(port_, "/control.js", "127.0.0.1:" + std::to_string(port_), &body), 200);
  EXPECT_NE(body.find("window.controls"), std::string::npos);
  EXPECT_NE(body.find("addEventListener"), std::string::npos);
}

TEST(HostRegistration, ARelativeLibraryPathIsTakenFromTheCurrentFolder) {
  std::string client = ck_test::LayOutClientFolder("C:\\relative-client", {"libVelmoraScanner.so", "libw32.so"});
  std::string parent = client.substr(0, client.rfind('/'));
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(parent.c_str()), 0);
  const std::string program = ck_test::BinDir() + "/control_host";
  // The child inherits the changed folder and resolves the path against it; the second run spells
  // the same file with a leading dot.
  int registered = ck_test::ChildProcess({program, "--register", "relative-client/libVelmoraScanner.so"}).Finish();
  int unregistered =
      ck_test::ChildProcess({program, "--unregister", "./relative-client/libVelmoraScanner.so"}).Finish();
  // The working folder belongs to the whole process, so it is put back before the exit codes are
  // judged.
  ASSERT_EQ(chdir(here), 0);
  EXPECT_EQ(registered, 0);
  EXPECT_EQ(unregistered, 0);
}

}  // namespace
}  // namespace webhost_test
