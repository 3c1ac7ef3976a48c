// The camera control as a page meets it: registered and served by
// control_host, scripted over its WebSocket.
#include <host_fixture.h>

#include <ck_test/virtual_cameras.h>

#include <opencv2/imgcodecs.hpp>

#include <cstring>
#include <filesystem>
#include <thread>

namespace {

using webhost_test::json;
using webhost_test::PageClient;

constexpr char kKavProgId[] = "kavCtrl.GpyCamera";
constexpr int32_t kAccessDenied = static_cast<int32_t>(0x80070005u);
constexpr int32_t kFail = static_cast<int32_t>(0x80004005u);

// Lays out a client folder, registers the control from it in one process and serves it from a
// second. On a failed registration or an unexpected first line it returns early or without setting
// the port, which is why the tests assert that the port is not 0.
webhost_test::RunningHost StartKavHost() {
  webhost_test::RunningHost running;
  const std::string client =
      ck_test::LayOutClientFolder("C:\\kavclient", {"libkavCtrl.so", "libkav.so", "libw32.so"});
  const std::string program = ck_test::BinDir() + "/control_host";
  ck_test::ChildProcess reg({program, "--register", client + "/libkavCtrl.so"});
  if (reg.Finish() != 0) return running;
  const std::string file = w32::W32Root() + "/kav_host.json";
  // Port 0 lets the system choose a free port; the real one is read from the host's first output
  // line. Only the listed origin and ProgID are configured.
  std::ofstream(file) << json{{"port", 0},
                              {"origins", {webhost_test::kOrigin}},
                              {"progIds", {kKavProgId}},
                              {"window", {{"width", 320}, {"height", 240}}}}
                             .dump();
  running.process = std::make_unique<ck_test::ChildProcess>(std::vector<std::string>{program, file});
  const std::string line = running.process->ReadLine();
  // rfind with position 0 is a starts-with test. The digits after the last colon are the port.
  if (line.rfind("listening on 127.0.0.1:", 0) == 0)
    running.port = static_cast<uint16_t>(std::stoi(line.substr(line.rfind(':') + 1)));
  return running;
}

TEST(KavCtrlHost, PageScriptsTheCamera) {
  // Declared before the host, so the camera file is destroyed after it.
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
  // Calls by number as well as by name; dispid 1 is GetVersion.
  EXPECT_EQ(page.Ask({{"op", "call"}, {"handle", h}, {"dispid", 1}, {"args", json::array()}})["result"],
            "2.0.1.0, kav stand-in");
  // Only device 0 exists, so device 3 must fail, and the control must still start properly
  // afterwards.
  EXPECT_EQ(page.Call(h, "StartPlay2", {0, 3})["hresult"], kFail);
  ASSERT_EQ(page.Call(h, "StartPlay2", {1, 0})["ok"], true);
  EXPECT_EQ(page.Call(h, "TakePictures", {0, "C:\\kavout\\p.jpg"})["ok"], true);
  // Turned a quarter by StartPlay2(1, ...).
  EXPECT_EQ(cv::imread(w32::ToHostPath(std::string("C:\\kavout\\p.jpg"))).size(), cv::Size(240, 320));
  // The camera is playing here, so the refusal comes from the path and not from a missing picture.
  EXPECT_EQ(page.Call(h, "TakePictures", {0, "Z:\\tmp\\p.jpg"})["hresult"], kAccessDenied);
  EXPECT_EQ(page.Call(h, "scanQR", {"C:\\kavout\\p.jpg"})["result"], "nothing");
  EXPECT_EQ(page.Call(h, "StopPlay")["ok"], true);
  EXPECT_EQ(page.Ask({{"op", "release"}, {"handle", h}})["ok"], true);
  page.Close();
}

}  // namespace

namespace {

// The live picture in the page: once the camera plays, the host sends the
// control's window as frames, and the filmed colour is in them.
TEST(KavCtrlHost, TheLivePictureReachesThePage) {
  std::string dir = ck_test::MakeTempDir("kavface");
  cv::Mat filmed(240, 320, CV_8UC3, cv::Scalar(30, 40, 200));  // red in BGR
  cv::imwrite(dir + "/filmed.png", filmed);
  ck_test::VirtualCameraFile cameras("[camera]\nname = Desk\nformats = RGB24 320x240\npictures = " + dir +
                                     "/filmed.png\n");
  webhost_test::RunningHost host = StartKavHost();
  ASSERT_NE(host.port, 0);
  PageClient page(host.port);
  ASSERT_TRUE(page.open());
  json created = page.Create(kKavProgId);
  ASSERT_EQ(created["ok"], true) << created.dump();
  const int64_t h = created["handle"];
  ASSERT_EQ(page.Call(h, "StartPlay2", {0, 0})["ok"], true);
  // The control's window is 320 x 240, the frame fills it: its middle is
  // the filmed red once a frame covering it arrived.
  bool red = false;
  for (int round = 0; round < 100 && !red; ++round) {
    // The answer is ignored; the call is a round trip before page.frames is looked at. 75 is also
    // the control's initial quality, so repeating it changes nothing.
    page.Ask({{"op", "call"}, {"handle", h}, {"method", "SetJPEGQt"}, {"args", {75}}});
    for (const std::string& frame : page.frames) {
      // The picture starts at byte 32, after a header whose x, y, width and height are read from
      // offsets 12, 16, 20 and 24.
      if (frame.size() <= 32) continue;
      uint32_t x = 0, y = 0, w = 0, hgt = 0;
      memcpy(&x, frame.data() + 12, 4);
      memcpy(&y, frame.data() + 16, 4);
      memcpy(&w, frame.data() + 20, 4);
      memcpy(&hgt, frame.data() + 24, 4);
      // A frame may cover just part of the window, so those that miss the point (160, 120) are
      // skipped. One at (100, 100) of 100 x 50 reaches to (200, 150) and covers it; the point is
      // then row 20, column 60 of its picture.
      if (x > 160 || y > 120 || x + w <= 160 || y + hgt <= 120) continue;
      std::vector<uint8_t> payload(frame.begin() + 32, frame.end());
      cv::Mat picture = cv::imdecode(payload, cv::IMREAD_COLOR);
      if (picture.empty()) continue;
      cv::Vec3b p = picture.at<cv::Vec3b>(static_cast<int>(120 - y), static_cast<int>(160 - x));
      // OpenCV orders channels blue, green, red. The limits leave at least 50 on each side of the
      // filmed 30, 40, 200 for encoding losses.
      red = red || (p[2] > 150 && p[1] < 90 && p[0] < 90);
    }
    // Drops the frames already examined, so the next round decodes only new ones.
    page.frames.clear();
    if (!red) std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  EXPECT_TRUE(red) << "the filmed picture shows in the frames sent to the page";
  EXPECT_EQ(page.Call(h, "StopPlay")["ok"], true);
  page.Close();
}

}  // namespace
