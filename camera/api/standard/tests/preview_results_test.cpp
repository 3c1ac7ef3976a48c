// What the library hands out in the states where a picture could come out
// wrong: after a turn, on a listed model whose built-in sizes exceed what
// the camera delivers, after a start without a window that follows one in
// a window, and after leaving the manual crop box and coming back to it.
// Through libvistrel.so on the real display over virtual cameras; pixels
// are compared with the filmed picture.
#include <ck_test/popup_window.h>
#include <ck_test/test_env.h>
#include <w32/types.h>
#include <w32/user.h>

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "desk_photo.h"
#include "vistrel_library.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Mean difference of the green channels (YUY2 on the way loses a little
// colour).
double Difference(const cv::Mat& a, const cv::Mat& b) {
  if (a.size() != b.size()) return 255;
  cv::Mat d;
  cv::absdiff(a, b, d);
  return cv::mean(d)[1];
}

class PreviewResults : public mvcam_test::VistrelLibraryTest {
 protected:
  void SetUp() override {
    setenv("TMP", ck_test::MakeTempDir("tmp").c_str(), 1);
    photo_ = mvcam_test::MakeDeskPhoto(cv::Size(kWidth, kHeight));
    ASSERT_TRUE(cv::imwrite(cameraDir_ + "/desk.png", photo_.frame));
    ASSERT_NO_FATAL_FAILURE(Bind());
    start = lib_.Get<int (*)(int, HWND)>("M_StartDevice");
    capture = lib_.Get<int (*)(int, const wchar_t*)>("M_CaptureImage");
    cutPage = lib_.Get<int (*)(int, int)>("M_SetCutPageType");
    setResolution = lib_.Get<int (*)(int, int, int)>("M_SetResolution");
    ASSERT_TRUE(start && capture && cutPage && setResolution);
  }
  void TearDown() override {
    VistrelLibraryTest::TearDown();
    unsetenv("W32_VIRTUAL_CAMERAS");
  }

  // A document camera with these ids filming the desk at kWidth x kHeight
  // (and at the other `formats`).
  void Camera(const char* pid = "A1F4", const char* formats = "YUY2 640x480") {
    std::ofstream(cameraDir_ + "/cameras.ini") << "[camera]\nvid = 3C4D\npid = " << pid
                                               << "\nname = Document Camera\nformats = " << formats
                                               << "\npictures = desk.png\n";
    setenv("W32_VIRTUAL_CAMERAS", (cameraDir_ + "/cameras.ini").c_str(), 1);
  }

  // The preview as an upright picture once GetPreviewImage delivers one of
  // the size GetWidth and GetHeight tell; empty when none came.
  cv::Mat Preview() {
    for (int i = 0; i < 200; ++i) {
      const int w = width(), h = height();
      if (w > 0 && h > 0 && size() == w * h * 3) {
        std::vector<unsigned char> buffer(static_cast<size_t>(size()));
        if (preview(buffer.data(), 0) == 1) {
          cv::Mat upright;
          cv::flip(cv::Mat(h, w, CV_8UC3, buffer.data()), upright, 0);
          return upright;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return cv::Mat();
  }

  // A capture of device 0 read back; empty when it failed.
  cv::Mat Captured(const std::string& name) {
    const std::string path = dir_ + "/" + name;
    for (int i = 0; i < 200; ++i) {
      if (capture(0, Wide(path).c_str()) == 1) return cv::imread(path);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return cv::Mat();
  }

  std::string cameraDir_ = ck_test::MakeTempDir("camera");
  std::string dir_ = ck_test::MakeTempDir("out");
  mvcam_test::DeskPhoto photo_;
  int (*start)(int, HWND) = nullptr;
  int (*capture)(int, const wchar_t*) = nullptr;
  int (*cutPage)(int, int) = nullptr;
  int (*setResolution)(int, int, int) = nullptr;
};

TEST_F(PreviewResults, TurnedPreviewIsTheTurnedFrame) {
  Camera();
  ASSERT_EQ(listDevices(), 1);
  ASSERT_EQ(open(0, nullptr), 1);
  const struct {
    int degrees;
    int code;  // cv::rotate's code; -1 upright
  } turns[] = {{90, cv::ROTATE_90_CLOCKWISE}, {180, cv::ROTATE_180}, {270, cv::ROTATE_90_COUNTERCLOCKWISE}, {0, -1}};
  for (auto& t : turns) {
    ASSERT_EQ(rotate(t.degrees), 1) << t.degrees;
    cv::Mat expected = photo_.frame.clone();
    if (t.code >= 0) cv::rotate(photo_.frame, expected, t.code);
    // Frames filmed before the turn may still be on their way.
    double best = 255;
    cv::Mat shown;
    for (int i = 0; i < 150 && best >= 12; ++i) {
      shown = Preview();
      best = std::min(best, Difference(shown, expected));
      if (best >= 12) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_LT(best, 12) << t.degrees << ": shown " << shown.cols << " x " << shown.rows;
  }
}

TEST_F(PreviewResults, AFrameOfAnotherSizeThanTheCallerWasToldIsRefused) {
  Camera();
  ASSERT_EQ(listDevices(), 1);
  ASSERT_EQ(open(0, nullptr), 1);
  ASSERT_FALSE(Preview().empty());
  std::vector<unsigned char> buffer(static_cast<size_t>(kWidth * kHeight * 3), 0xEE);
  ASSERT_EQ(rotate(90), 1);
  // Until the caller asks again, frames of the turned size are not copied
  // into the buffer made for the upright one.
  bool refused = false;
  for (int i = 0; i < 200 && !refused; ++i) {
    refused = preview(buffer.data(), 0) == 0;
    if (!refused) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(refused);
  wchar_t text[512];
  int code = 0;
  getLastError(text, &code);
  EXPECT_EQ(code, 602);
  EXPECT_EQ(width(), kHeight);
  EXPECT_EQ(height(), kWidth);
}

TEST_F(PreviewResults, ListedModelTellsTheSizeTheCameraDelivers) {
  // Built-in sizes up to 4608 x 3456 for this model; the camera films
  // 640 x 480.
  Camera("A640");
  ASSERT_EQ(listDevices(), 1);
  ASSERT_EQ(open(0, nullptr), 1);
  EXPECT_EQ(width(), kWidth);
  EXPECT_EQ(height(), kHeight);
  EXPECT_EQ(size(), kWidth * kHeight * 3);
  EXPECT_LT(Difference(Preview(), photo_.frame), 12);
}

TEST_F(PreviewResults, ASizeChangedWhileRunningWithoutAWindowTellsWhatComes) {
  Camera("A1F4", "YUY2 640x480, YUY2 320x240");
  ASSERT_EQ(listDevices(), 1);
  FormatInfo large{};
  large.width = kWidth;
  large.height = kHeight;
  ASSERT_EQ(open(0, &large), 1);
  ASSERT_FALSE(Preview().empty());
  // The slot stores the new size, but a slot without a window does not
  // restart its camera: the frames keep their size, and so do the sizes
  // told and the picture handed out.
  ASSERT_EQ(setResolution(0, 320, 240), 1);
  cv::Mat shown = Preview();
  EXPECT_EQ(shown.size(), cv::Size(width(), height()));
  EXPECT_LT(Difference(shown, photo_.frame), 12);
}

TEST_F(PreviewResults, AStartWithoutAWindowAfterOneInAWindowDeliversFrames) {
  Camera();
  ASSERT_EQ(listDevices(), 1);
  HWND window = ck_test::MakePopupWindow(L"PreviewResultsHost", DefWindowProcW, 800, 600);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(start(0, window), 1);
  ASSERT_EQ(start(0, nullptr), 1);
  EXPECT_LT(Difference(Captured("page.png"), photo_.frame), 12);
  DestroyWindow(window);
}

TEST_F(PreviewResults, AHandleThatIsNoWindowIsRefused) {
  Camera();
  ASSERT_EQ(listDevices(), 1);
  EXPECT_EQ(start(0, reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7fff1234))), 0);
  wchar_t text[512];
  int code = 0;
  getLastError(text, &code);
  EXPECT_EQ(code, 200);
  EXPECT_EQ(start(0, nullptr), 1);
}

TEST_F(PreviewResults, ManualCropBoxComesBackAfterAnotherCutPageType) {
  Camera();
  ASSERT_EQ(listDevices(), 1);
  ASSERT_EQ(open(0, nullptr), 1);
  ASSERT_FALSE(Preview().empty());
  ASSERT_EQ(crop(100, 50, 400, 300), 1);
  ASSERT_EQ(Captured("boxed.png").size(), cv::Size(400, 300));
  for (int other : {0, 1}) {
    ASSERT_EQ(cutPage(0, other), 1);
    ASSERT_EQ(cutPage(0, 2), 1);
    cv::Mat page = Captured("again.png");
    EXPECT_EQ(page.size(), cv::Size(400, 300)) << other;
    if (page.size() == cv::Size(400, 300))
      EXPECT_LT(Difference(page, photo_.frame(cv::Rect(100, 50, 400, 300))), 12) << other;
  }
}

// A preview in a small caller's window decodes MJPG frames reduced for the view;
// the standard interface still tells and hands out whole frames.
TEST_F(PreviewResults, APreviewInAWindowStillHandsOutWholeFrames) {
  Camera("A1F4", "MJPG 1280x960");
  const cv::Mat large = mvcam_test::MakeDeskPhoto(cv::Size(1280, 960)).frame;
  ASSERT_TRUE(cv::imwrite(cameraDir_ + "/desk.png", large));
  ASSERT_EQ(listDevices(), 1);
  HWND window = ck_test::MakePopupWindow(L"PreviewResultsReduced", DefWindowProcW, 400, 300);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(start(0, window), 1);
  // The display lives in this thread's window: the frames reach it only
  // while this thread handles its messages.
  // The first frame lays the view out; later ones come reduced.
  std::vector<unsigned char> buffer(1280 * 960 * 3);
  int got = 0;
  for (int i = 0; i < 400 && got < 5; ++i) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    if (width() == 1280 && height() == 960 && preview(buffer.data(), 0) == 1) ++got;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(got, 5);
  cv::Mat shown;
  cv::flip(cv::Mat(960, 1280, CV_8UC3, buffer.data()), shown, 0);
  EXPECT_EQ(width(), 1280);
  EXPECT_EQ(height(), 960);
  EXPECT_EQ(size(), 1280 * 960 * 3);
  EXPECT_EQ(shown.size(), large.size());
  EXPECT_LT(Difference(shown, large), 12);
  DestroyWindow(window);
}

// The three size questions and the picture agree in every state a caller
// meets: no session, just opened, turned each way, with a crop box, in
// outline mode, and closed.
TEST_F(PreviewResults, SizeQuestionsAgreeWithThePictureInEveryState) {
  Camera();
  EXPECT_EQ(width(), 0);
  EXPECT_EQ(height(), 0);
  EXPECT_EQ(size(), 0);
  ASSERT_EQ(listDevices(), 1);
  const cv::Mat upright = photo_.frame;
  cv::Mat right, down, left;
  cv::rotate(upright, right, cv::ROTATE_90_CLOCKWISE);
  cv::rotate(upright, down, cv::ROTATE_180);
  cv::rotate(upright, left, cv::ROTATE_90_COUNTERCLOCKWISE);
  const struct {
    const char* state;
    std::function<int()> step;  // 1 when done
    const cv::Mat* picture;     // null: none is handed out
  } states[] = {
      {"opened", [&] { return open(0, nullptr); }, &upright},
      {"turned 90", [&] { return rotate(90); }, &right},
      {"turned 180", [&] { return rotate(180); }, &down},
      {"turned 270", [&] { return rotate(270); }, &left},
      {"upright again", [&] { return rotate(0); }, &upright},
      {"crop box", [&] { return crop(100, 50, 400, 300); }, &upright},
      {"outline mode", [&] { return cutPage(0, 1); }, &upright},
      {"turned in outline mode", [&] { return rotate(90); }, &right},
      {"closed", [&] { return close(); }, nullptr},
  };
  for (const auto& s : states) {
    ASSERT_EQ(s.step(), 1) << s.state;
    if (!s.picture) {
      EXPECT_EQ(width(), 0) << s.state;
      EXPECT_EQ(height(), 0) << s.state;
      EXPECT_EQ(size(), 0) << s.state;
      std::vector<unsigned char> buffer(16);
      EXPECT_EQ(preview(buffer.data(), 0), 0) << s.state;
      continue;
    }
    // Right after the step the answers are the camera's own size turned by
    // the angle, or a frame's; frames filmed before a turn may still come.
    const cv::Size expected = s.picture->size();
    bool settled = false;
    for (int i = 0; i < 250 && !settled; ++i) {
      settled = width() == expected.width && height() == expected.height &&
                size() == expected.width * expected.height * 3;
      if (settled) {
        const cv::Mat shown = Preview();
        settled = shown.size() == expected && Difference(shown, *s.picture) < 12;
      }
      if (!settled) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(settled) << s.state << ": told " << width() << " x " << height();
  }
}

}  // namespace
