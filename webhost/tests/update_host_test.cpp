// The update control through the page host: created by its ProgID from a
// client folder of its own, methods answered and EndUpdate sent to the page.
#include "host_fixture.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace webhost_test {
namespace {

constexpr char kUpdateProgId[] = "VELMORAUPDATE.VelmoraUpdateCtrl.1";

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(UpdateHost, PageCallsTheUpdateControlAndReceivesEndUpdate) {
  // The control finds its client folder from its own path, which the system
  // resolves through links: the library is copied in.
  std::string client = ck_test::LayOutClientFolder("C:\\updclient", {"libw32.so"});
  WriteText(client + "/libVelmoraUpdate.so", ReadText(ck_test::BinDir() + "/libVelmoraUpdate.so"));
  mkdir((client + "/config").c_str(), 0755);
  WriteText(client + "/version.vm", "client\r\n3.2.1\r\n");
  WriteText(client + "/set.ini", "[a]\nb\narea=5101\n");
  WriteText(client + "/config/VMconfig.xml",
            "<VM_bussiness><url1/><url2/><updateFileFlag>0</updateFileFlag>"
            "<endFlag>1</endFlag><updateKey/></VM_bussiness>");

  RunningHost host = StartHostFor(json{{"port", 0}, {"origins", {kOrigin}}, {"progIds", {kUpdateProgId}}},
                                  client + "/libVelmoraUpdate.so");
  ASSERT_NE(host.port, 0);
  PageClient page(host.port);
  ASSERT_TRUE(page.open());
  json created = page.Create(kUpdateProgId);
  ASSERT_EQ(created["ok"], true) << created.dump();
  int64_t h = created["handle"];

  json version = page.Call(h, "VM_GetVersion")["result"];
  ASSERT_TRUE(version.is_array()) << version.dump();
  EXPECT_EQ(version.at(0), "3.2.1");
  EXPECT_EQ(page.Call(h, "VM_GetAreaCode")["result"].at(0), "5101");
  EXPECT_EQ(page.Call(h, "VM_DoFileBack")["result"], 2);  // no backup tree yet

  // The page names the addresses first; that also gives the store its
  // VMconfig.xml in this process.
  EXPECT_EQ(page.Call(h, "VM_SetDownloadUrl",
                      {{"https://h/UpdateInfo.xml", "https://h/Update.zip"}, 2})["result"], 0);
  EXPECT_NE(ReadText(client + "/config/VMconfig.xml").find("https://h/Update.zip"), std::string::npos);

  // endFlag "1" is a finished install: EndUpdate(0) reaches the page before
  // the method's answer, and the flag is taken.
  EXPECT_EQ(page.Call(h, "VM_DetectUpdate")["result"], 0);
  ASSERT_EQ(page.events.size(), 1u);
  EXPECT_EQ(page.events[0]["event"], "EndUpdate");
  EXPECT_EQ(page.events[0]["args"], json::array({0}));
  EXPECT_NE(ReadText(client + "/config/VMconfig.xml").find("<endFlag>0</endFlag>"), std::string::npos);
}

}  // namespace
}  // namespace webhost_test
