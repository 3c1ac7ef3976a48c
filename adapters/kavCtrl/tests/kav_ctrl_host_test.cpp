// The camera control as a page meets it: registered and served by
// control_host, scripted over its WebSocket.
#include <host_fixture.h>

#include <ck_test/virtual_cameras.h>

#include <opencv2/imgcodecs.hpp>

#include <filesystem>

namespace {

using webhost_test::json;
using webhost_test::PageClient;

constexpr char kKavProgId[] = "kavCtrl.GpyCamera";
constexpr int32_t kAccessDenied = static_cast<int32_t>(0x80070005u);
constexpr int32_t kFail = static_cast<int32_t>(0x80004005u);

webhost_test::RunningHost StartKavHost() {
  webhost_test::RunningHost running;
  const std::string client =
      ck_test::LayOutClientFolder("C:\\kavclient", {"libkavCtrl.so", "libkav.so", "libw32.so"});
  const std::string program = ck_test::BinDir() + "/control_host";
  ck_test::ChildProcess reg({program, "--register", client + "/libkavCtrl.so"});
  if (reg.Finish() != 0) return running;
  const std::string file = w32::W32Root() + "/kav_host.json";
  std::ofstream(file) << json{{"port", 0},
                              {"origins", {webhost_test::kOrigin}},
                              {"progIds", {kKavProgId}},
                              {"window", {{"width", 320}, {"height", 240}}}}
                             .dump();
  running.process = std::make_unique<ck_test::ChildProcess>(std::vector<std::string>{program, file});
  const std::string line = running.process->ReadLine();
  if (line.rfind("listening on 127.0.0.1:", 0) == 0)
    running.port = static_cast<uint16_t>(std::stoi(line.substr(line.rfind(':') + 1)));
  return running;
}

TEST(KavCtrlHost, PageScriptsTheCamera) {
  ck_test::VirtualCameraFile cameras("[camera]\nname = Desk\nformats = RGB24 320x240\n");
  std::filesystem::create_directories(w32::ToHostPath(std::string("C:\\kavout")));
  webhost_test::RunningHost host = StartKavHost();
  ASSERT_NE(host.port, 0);
  PageClient page(host.port);
  ASSERT_TRUE(page.open());
  json created = page.Create(kKavProgId);
  ASSERT_EQ(created["ok"], true) << created.dump();
  const int64_t h = created["handle"];
  EXPECT_EQ(created["methods"].size(), 11u);
  EXPECT_EQ(created["events"].size(), 0u);
  EXPECT_EQ(page.Call(h, "GetVersion")["result"], "2.0.1.0, kav stand-in");
  EXPECT_EQ(page.Ask({{"op", "call"}, {"handle", h}, {"dispid", 1}, {"args", json::array()}})["result"],
            "2.0.1.0, kav stand-in");
  EXPECT_EQ(page.Call(h, "StartPlay2", {0, 3})["hresult"], kFail);
  ASSERT_EQ(page.Call(h, "StartPlay2", {1, 0})["ok"], true);
  EXPECT_EQ(page.Call(h, "TakePictures", {0, "C:\\kavout\\p.jpg"})["ok"], true);
  // Turned a quarter by StartPlay2(1, ...).
  EXPECT_EQ(cv::imread(w32::ToHostPath(std::string("C:\\kavout\\p.jpg"))).size(), cv::Size(240, 320));
  EXPECT_EQ(page.Call(h, "TakePictures", {0, "Z:\\tmp\\p.jpg"})["hresult"], kAccessDenied);
  EXPECT_EQ(page.Call(h, "scanQR", {"C:\\kavout\\p.jpg"})["result"], "nothing");
  EXPECT_EQ(page.Call(h, "StopPlay")["ok"], true);
  EXPECT_EQ(page.Ask({{"op", "release"}, {"handle", h}})["ok"], true);
  page.Close();
}

}  // namespace
