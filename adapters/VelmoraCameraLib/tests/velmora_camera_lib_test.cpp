// The camera wrapper through dlopen, as a host loads it, with host windows
// and the eloam stand-in filming virtual cameras.
#include <eloam.h>

#include <ck_test/test_env.h>
#include <ck_test/virtual_cameras.h>
#include <w32/path.h>
#include <w32/sync.h>
#include <w32/testing/ui.h>
#include <w32/user.h>

#include <exported_names.h>
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <algorithm>
#include <string>

namespace {

using InitFn = int(HWND, HWND);
using OpenFn = int(int, int, ELOAM_ATTACHCALLBACK, LPVOID);
using IntFn = int(int);
using TakePicFn = int(const char*);
using EndFn = void();
using LiveFn = void(LONG*, LONG*);

// The right camera offers no YUY2, so opening it must go through the second attempt with MJPG; the
// left one opens at the first.
const char kTwoCameras[] =
    "[camera]\nname = Left\nformats = YUY2 320x240, MJPG 640x480\n"
    "[camera]\nname = Right\nformats = MJPG 160x120\n";

// A file that does not exist reads as empty text, so a search in a log not yet written simply
// finds nothing.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

LRESULT CALLBACK HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Loads the wrapper and the SDK library anew for every test, with two host windows and a journal
// of the SDK calls. The tests compare three things: the answers of the exports, the wrapper's own
// log, and the journal.
class CameraLibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    journal_ = ck_test::MakeTempDir("journal") + "/eloam.log";
    script_ = ck_test::MakeTempDir("script") + "/eloam.ini";
    std::ofstream(script_) << "journal = " << journal_ << "\n";
    // The script is in place before the libraries are loaded, so the journal is known from the
    // first SDK call on.
    setenv("ELOAM_SCRIPT", script_.c_str(), 1);
    // The wrapper writes its log only into a folder that exists.
    std::filesystem::create_directories(w32::ToHostPath("C:\\datelog"));
    lib_.reset(new ck_test::Library(ck_test::BinDir() + "/libVelmoraCameraLib.so"));
    ASSERT_TRUE(lib_->ok()) << lib_->error();
    // Opened beside the wrapper to reach the SDK library's counters of live images and videos,
    // which the wrapper does not export.
    sdk_.reset(new ck_test::Library(ck_test::BinDir() + "/libeloamDll.so"));
    ASSERT_TRUE(sdk_->ok()) << sdk_->error();
    init_ = lib_->Get<InitFn*>("Dev_InitCamera");
    open_ = lib_->Get<OpenFn*>("Dev_OpenAndSetCamera");
    rotate_ = lib_->Get<IntFn*>("Dev_SetRotate");
    deskew_ = lib_->Get<IntFn*>("Dev_SetPicDeskew");
    threshold_ = lib_->Get<IntFn*>("Dev_SetThreshold");
    takePic_ = lib_->Get<TakePicFn*>("Dev_TakePic");
    end_ = lib_->Get<EndFn*>("Dev_EndCamera");
    live_ = sdk_->Get<LiveFn*>("EloamStandIn_LiveObjects");
    ASSERT_TRUE(init_ && open_ && rotate_ && deskew_ && threshold_ && takePic_ && end_ && live_);

    WNDCLASSW wc{};
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = L"CameraHostWindow";
    // The result is not checked: a later test in the same process finds the class already
    // registered, and the windows can be created all the same.
    RegisterClassW(&wc);
    view_ = CreateWindowExW(0, wc.lpszClassName, L"view", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240, nullptr, nullptr,
                            nullptr, nullptr);
    strip_ = CreateWindowExW(0, wc.lpszClassName, L"strip", WS_OVERLAPPEDWINDOW, 0, 0, 100, 400, nullptr, nullptr,
                             nullptr, nullptr);
  }
  void TearDown() override {
    // The camera is ended while the code behind end_ is still loaded and the windows still exist;
    // only then do the libraries go, and the windows last.
    if (end_) end_();
    lib_.reset();
    sdk_.reset();
    DestroyWindow(view_);
    DestroyWindow(strip_);
    unsetenv("ELOAM_SCRIPT");
  }

  std::string Journal() const { return ReadAll(journal_); }
  // The log's name carries today's date, so it is built from the local time at each call.
  std::string Log() const {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char name[64];
    std::snprintf(name, sizeof(name), "C:\\datelog\\VelmoraCameraLib_%04d%02d%02d.log", now.wYear, now.wMonth,
                  now.wDay);
    return ReadAll(w32::ToHostPath(name));
  }
  // Matches the message from the bracket before it to the line end, so "m_hDev.size() is 1" does
  // not pass for a line that ends in 10.
  bool Logged(const std::string& message) const { return Log().find("]" + message + "\r\n") != std::string::npos; }
  std::string Picture(const std::string& name) const { return out_ + "\\" + name; }
  cv::Mat Read(const std::string& windowsPath) const { return cv::imread(w32::ToHostPath(windowsPath)); }

  std::string journal_, script_;
  // Kept in Windows form with backslashes, because TakePic finds the folder of a picture by the
  // last backslash.
  std::string out_ = w32::ToWindowsPathUtf8(ck_test::MakeTempDir("out"));
  std::unique_ptr<ck_test::Library> lib_, sdk_;
  InitFn* init_ = nullptr;
  OpenFn* open_ = nullptr;
  IntFn *rotate_ = nullptr, *deskew_ = nullptr, *threshold_ = nullptr;
  TakePicFn* takePic_ = nullptr;
  EndFn* end_ = nullptr;
  LiveFn* live_ = nullptr;
  HWND view_ = nullptr, strip_ = nullptr;
};

// At least two cameras are needed for 0. The first call sees one and answers -1, but its entry
// stays in the list, so the second call counts 1 + 2 = 3.
TEST_F(CameraLibTest, OneCameraIsAnErrorAndTwoAreEnough) {
  {
    ck_test::VirtualCameraFile one("[camera]\nname = Only\nformats = YUY2 320x240\n");
    EXPECT_EQ(init_(view_, strip_), -1);
    EXPECT_TRUE(Logged("m_hDev.size() is 1"));
    EXPECT_TRUE(Logged("Dev_InitCamera error,m_hDev.size() is 1"));
    EXPECT_TRUE(Logged("name is Only"));
  }
  ck_test::VirtualCameraFile two(kTwoCameras);
  // The SDK reports the cameras again; the list only grows.
  EXPECT_EQ(init_(view_, strip_), 0);
  EXPECT_TRUE(Logged("m_hDev.size() is 3"));
  const std::string journal = Journal();
  // A second call makes no second view or strip.
  EXPECT_EQ(journal.find("EloamGlobal_CreateView"), journal.rfind("EloamGlobal_CreateView"));
  EXPECT_EQ(journal.find("EloamGlobal_CreateThumbnail"), journal.rfind("EloamGlobal_CreateThumbnail"));
}

TEST_F(CameraLibTest, CameraWithoutYuy2OpensOnMjpg) {
  ck_test::VirtualCameraFile cameras(kTwoCameras);
  ASSERT_EQ(init_(view_, strip_), 0);
  ASSERT_EQ(open_(1, 0, nullptr, nullptr), 0);
  EXPECT_TRUE(Logged("carmeraNo is 1"));
  EXPECT_TRUE(Logged("resolutionNo is 0"));
  EXPECT_TRUE(Logged("1, YUY2"));
  EXPECT_TRUE(Logged("1, m_hVideo is NULL, MJPG"));
  EXPECT_TRUE(Logged("leave Dev_OpenAndSetCamera"));
  const std::string journal = Journal();
  // The end of the journal line for creating the video: resolution 0, format 2, and a handle as
  // the result.
  EXPECT_NE(journal.find(" 0 2 -> 0x"), std::string::npos) << journal;
  EXPECT_NE(journal.find("EloamView_SetText 0x1000 \"打开视频中，请等待...\" 0xFFFFFF"), std::string::npos) << journal;
  // The view shows the frames in the host's window.
  RECT client{};
  GetClientRect(view_, &client);
  // Frames arrive some time after the open call, so the test keeps handling window messages until
  // a point near the right edge is no longer white.
  EXPECT_TRUE(w32::testing::PumpUntil(
      [&] { return w32::testing::WindowPixel(view_, client.right - 3, client.bottom / 4) != RGB(255, 255, 255); }));
}

TEST_F(CameraLibTest, UnlistedCamerasGiveNoVideo) {
  {
    ck_test::VirtualCameraFile cameras(kTwoCameras);
    ASSERT_EQ(init_(view_, strip_), 0);
    EXPECT_EQ(open_(2, 0, nullptr, nullptr), -2);
    EXPECT_TRUE(Logged("OpenCamera failed"));
  }
  // A fresh module: one camera listed, camera 1 has no device.
  lib_.reset();
  sdk_.reset();
  ck_test::VirtualCameraFile one("[camera]\nname = Only\nformats = YUY2 320x240\n");
  ck_test::Library fresh(ck_test::BinDir() + "/libVelmoraCameraLib.so");
  ASSERT_TRUE(fresh.ok());
  EXPECT_EQ(fresh.Get<InitFn*>("Dev_InitCamera")(view_, strip_), -1);
  // Only index 0 is in the list, so camera 1 has no device and no video is tried.
  EXPECT_EQ(fresh.Get<OpenFn*>("Dev_OpenAndSetCamera")(1, 0, nullptr, nullptr), -2);
  // Camera 0 still opens; 2 then keeps it.
  EXPECT_EQ(fresh.Get<OpenFn*>("Dev_OpenAndSetCamera")(0, 0, nullptr, nullptr), 0);
  // A number other than 0 and 1 neither opens nor closes anything; the answer is 0 because the
  // video of camera 0 is still open.
  EXPECT_EQ(fresh.Get<OpenFn*>("Dev_OpenAndSetCamera")(2, 0, nullptr, nullptr), 0);
  fresh.Get<EndFn*>("Dev_EndCamera")();
  // end_ points into the library that was unloaded above, so TearDown must not call it.
  end_ = nullptr;
}

// Turns and mirrors reach the frames: a picture taken after the call.
TEST_F(CameraLibTest, RotateAndMirrorTable) {
  ck_test::VirtualCameraFile cameras(kTwoCameras);
  ASSERT_EQ(init_(view_, strip_), 0);
  ASSERT_EQ(open_(0, 0, nullptr, nullptr), 0);
  ASSERT_EQ(takePic_(Picture("plain.png").c_str()), 0);
  const cv::Mat plain = Read(Picture("plain.png"));
  ASSERT_EQ(plain.size(), cv::Size(320, 240));
  // The result column holds the SDK's own answer, 1 for success, while the unknown type 7 gives
  // the wrapper's -1 and leaves the picture as it is. Types 3 and 4 mirror alike.
  struct Case {
    int type;
    int result;
    int flip;  // the expected picture from the plain one: cv::rotate code, or -1 mirror, -2 as it is
  } cases[] = {{1, 1, cv::ROTATE_90_COUNTERCLOCKWISE}, {2, 1, cv::ROTATE_90_CLOCKWISE}, {3, 1, -1}, {4, 1, -1},
               {7, -1, -2}};
  for (const Case& c : cases) {
    ASSERT_EQ(open_(0, 0, nullptr, nullptr), 0);  // a fresh video, not turned
    EXPECT_EQ(rotate_(c.type), c.result) << c.type;
    // Frames already taken may predate the turn: wait for a turned one.
    cv::Mat expected = plain.clone();
    if (c.flip >= 0) cv::rotate(plain, expected, c.flip);
    if (c.flip == -1) cv::flip(plain, expected, 1);
    bool same = false;
    // Up to 50 pictures are taken, each over the last, and the first that matches ends the loop.
    for (int attempt = 0; attempt < 50 && !same; ++attempt) {
      const std::string name = Picture("t" + std::to_string(c.type) + ".png");
      ASSERT_EQ(takePic_(name.c_str()), 0);
      const cv::Mat taken = Read(name);
      // The sizes are compared first because cv::norm needs them equal: a quarter turn makes
      // 240x320 from 320x240. A largest difference of 0 means equal in every pixel, which PNG
      // allows as it loses nothing.
      same = taken.size() == expected.size() && cv::norm(taken, expected, cv::NORM_INF) == 0;
    }
    EXPECT_TRUE(same) << "type " << c.type;
  }
}

TEST_F(CameraLibTest, DeskewAndThreshold) {
  ck_test::VirtualCameraFile cameras(kTwoCameras);
  ASSERT_EQ(init_(view_, strip_), 0);
  ASSERT_EQ(open_(0, 0, nullptr, nullptr), 0);
  // Type 9 is unknown and still answers 0, as the step has no failure answer.
  for (int type : {0, 1, 2, 3, 9}) EXPECT_EQ(deskew_(type), 0);
  const std::string journal = Journal();
  EXPECT_NE(journal.find("EloamVideo_DisableDeskew 0x4000"), std::string::npos);
  EXPECT_NE(journal.find("EloamVideo_EnableDeskew 0x4000 0"), std::string::npos);
  // Types 2 and 3 set the states 2 and 1, in that order, on the view and not on the video.
  EXPECT_NE(journal.find("EloamView_SetState 0x1000 2\nEloamView_SetState 0x1000 1\n"), std::string::npos) << journal;

  EXPECT_EQ(threshold_(5), -1);
  // Type 5 must not reach the SDK at all. This has to be checked before the valid calls below,
  // which put the word into the journal.
  EXPECT_EQ(Journal().find("Threshold"), std::string::npos);
  EXPECT_TRUE(Logged("leave Dev_SetThreshold, flag is false"));
  EXPECT_EQ(threshold_(1), 0);
  EXPECT_NE(Journal().find("EloamVideo_EnableThreshold 0x4000 128 -> 1"), std::string::npos);
  ASSERT_EQ(takePic_(Picture("bw.png").c_str()), 0);
  // Read back as three channels a pixel, hence Vec3b below; PNG keeps the two levels exact, where
  // JPEG would blur them.
  cv::Mat bw = Read(Picture("bw.png"));
  for (auto it = bw.begin<cv::Vec3b>(); it != bw.end<cv::Vec3b>(); ++it)
    ASSERT_TRUE((*it)[0] == 0 || (*it)[0] == 255);
  EXPECT_EQ(threshold_(0), 0);
}

TEST_F(CameraLibTest, TakePicCreatesTheFolderAndReleasesEverything) {
  ck_test::VirtualCameraFile cameras(kTwoCameras);
  ASSERT_EQ(init_(view_, strip_), 0);
  // The image comes from the video, so before the first open there is none and the step stops
  // before it looks at the path.
  EXPECT_EQ(takePic_(Picture("none.jpg").c_str()), -3);  // no video yet
  EXPECT_TRUE(Logged("hImg is NULL"));
  ASSERT_EQ(open_(0, 0, nullptr, nullptr), 0);
  // Two levels are missing below the output folder, so one call has to create both.
  const std::string path = out_ + "\\made\\deeper\\a.jpg";
  ASSERT_EQ(takePic_(path.c_str()), 0);
  EXPECT_EQ(Read(path).size(), cv::Size(320, 240));
  EXPECT_TRUE(Logged("szPath is " + out_ + "\\made\\deeper"));
  EXPECT_NE(Log().find("\xCE\xC4\xBC\xFE\xBC\xD0\xB4\xB4\xBD\xA8\xB3\xC9\xB9\xA6"), std::string::npos);  // GBK
  EXPECT_NE(Journal().find("EloamThumbnail_Add 0x2000 " + path), std::string::npos);
  // Needs the open video: the null path is only noticed after an image has been taken, and that
  // image must be released again.
  EXPECT_EQ(takePic_(nullptr), -5);
  EXPECT_TRUE(Logged("picName is NULL"));
  // The folder exists and the image is there, so -4 can only come from the save, which refuses
  // this file name.
  EXPECT_EQ(takePic_(Picture("bad.tif").c_str()), -4);
  EXPECT_TRUE(Logged("EloamImage_Save error"));
  // A second open replaces the video and releases the first.
  ASSERT_EQ(open_(1, 0, nullptr, nullptr), 0);
  // Started at -1, a count that cannot occur, so a call that fills nothing in would fail the
  // checks.
  LONG images = -1, videos = -1;
  live_(&images, &videos);
  // Covers the good picture as well as the -5 and -4 ways out. One live video is left of the two
  // opened.
  EXPECT_EQ(images, 0);
  EXPECT_EQ(videos, 1);
  end_();
  live_(&images, &videos);
  EXPECT_EQ(videos, 0);
  EXPECT_TRUE(Logged("leave Dev_EndCamera"));
}

TEST_F(CameraLibTest, LogLinesHaveTheDatedFormat) {
  ck_test::VirtualCameraFile cameras(kTwoCameras);
  // The answer does not matter here; the call only has to produce log lines.
  init_(view_, strip_);
  const std::string log = Log();
  // A line is the time, two spaces, the source name, a line number of five digits, then the
  // message and CR LF.
  EXPECT_TRUE(std::regex_search(
      log, std::regex("^\\[\\d\\d:\\d\\d:\\d\\d\\]  \\[Source:VelmoraCameraLib\\.cpp\\]\\[line:\\d{5}\\]enter "
                      "Dev_InitCamera\r\n")))
      << log;
}

TEST_F(CameraLibTest, ExportsExactlyTheSevenFunctions) {
  // The names are compared as one sorted text with a line each, so any change to the set of
  // exports shows up here.
  const std::string out = adapter_test::ExportedNames("libVelmoraCameraLib.so");
  EXPECT_EQ(out,
            "Dev_EndCamera\nDev_InitCamera\nDev_OpenAndSetCamera\nDev_SetPicDeskew\nDev_SetRotate\nDev_SetThreshold\n"
            "Dev_TakePic\n");
}

}  // namespace
