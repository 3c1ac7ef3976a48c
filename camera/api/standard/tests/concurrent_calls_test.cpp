// The exports called from several threads at once, as integrators do (a
// preview timer, a button handler, a worker), through libvistrel.so over a
// virtual document camera. Each case ends with the library in a sound state;
// run under ThreadSanitizer and AddressSanitizer they also prove the calls
// free of races and of use after free.
#include <ck_test/popup_window.h>
#include <ck_test/test_env.h>
#include <w32/types.h>
#include <w32/testing/ui.h>
#include <w32/user.h>

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "vistrel_library.h"

namespace {

// Calls the library's exports from several threads and checks that counts, Base64 text and the
// last error stay coherent. The fixture describes a virtual camera in an ini file, points the
// library at it through the environment, and binds the M_ exports to function pointers that the
// cases use beside those of the base fixture. OnThreads starts its threads together and joins
// them, so the checks after it see the state they left behind. The last cases end a child process
// while a camera is still running.
constexpr int kThreads = 4;

// Runs `body(thread index)` on kThreads threads at once and joins them.
void OnThreads(const std::function<void(int)>& body) {
  // Start barrier: each thread counts itself in and yields until all four are there, so the bodies
  // overlap instead of running one after another.
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  // The index is captured by value, because the loop goes on changing t while the new thread
  // starts.
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      ++ready;
      while (ready.load() < kThreads) std::this_thread::yield();
      body(t);
    });
  // The threads hold references to the barrier and to `body`, so they must end before this
  // function returns.
  for (std::thread& t : threads) t.join();
}

// Widens char by char, which is right for ASCII only; a multi-byte UTF-8 character would turn into
// several wide ones.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

class ConcurrentCalls : public mvcam_test::VistrelLibraryTest {
 protected:
  void SetUp() override {
    setenv("TMP", ck_test::MakeTempDir("tmp").c_str(), 1);
    std::string cameraDir = ck_test::MakeTempDir("camera");
    cv::Mat picture(480, 640, CV_8UC3, cv::Scalar(40, 160, 220));
    ASSERT_TRUE(cv::imwrite(cameraDir + "/page.png", picture));
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before an export can read it.
    std::ofstream(cameraDir + "/cameras.ini") << "[camera]\nvid = 3C4D\npid = A1F4\nname = Document Camera\n"
                                                 "formats = YUY2 640x480, YUY2 320x240\npictures = page.png\n";
    setenv("W32_VIRTUAL_CAMERAS", (cameraDir + "/cameras.ini").c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(Bind());
// The function type comes from the pointer's own declaration, so a signature is written once. A
// missing export stops SetUp here rather than crashing a case with a null call.
#define BIND(var, name)                \
  var = lib_.Get<decltype(var)>(name); \
  ASSERT_TRUE(var) << name
    BIND(init, "M_InitDevice");
    BIND(count, "M_GetDeviceCount");
    BIND(release, "M_ReleaseDevice");
    BIND(start, "M_StartDevice");
    BIND(capture, "M_CaptureImage");
    BIND(setAngle, "M_SetVideoAngle");
    BIND(setColour, "M_SetColorMode");
    BIND(setResolution, "M_SetResolution");
    BIND(encode, "M_EncodeBase64");
    BIND(getBase64, "M_GetBase64String");
#undef BIND
  }
  void TearDown() override {
    VistrelLibraryTest::TearDown();
    unsetenv("W32_VIRTUAL_CAMERAS");
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // The last error's text and code agree: the code written into the text
  // is the code handed out with it.
  void ExpectConsistentLastError() {
    wchar_t text[512];
    int code = 0;
    // Text and code are fetched in one call; two calls would let another thread's error come in
    // between.
    ASSERT_EQ(getLastError(text, &code), 1);
    std::wstring shown = text;
    if (shown.empty()) return;
    // For code 602 the text must contain "(Error602)". The closing bracket keeps code 60 from
    // matching it.
    EXPECT_NE(shown.find(L"(Error" + std::to_wstring(code) + L")"), std::wstring::npos) << code;
  }

  std::string dir_ = ck_test::MakeTempDir("out");
  int (*init)() = nullptr;
  int (*count)() = nullptr;
  int (*release)() = nullptr;
  int (*start)(int, HWND) = nullptr;
  int (*capture)(int, const wchar_t*) = nullptr;
  int (*setAngle)(int, int) = nullptr;
  int (*setColour)(int, int) = nullptr;
  int (*setResolution)(int, int, int) = nullptr;
  int (*encode)(const wchar_t*, int*) = nullptr;
  int (*getBase64)(char*, int) = nullptr;
};

TEST_F(ConcurrentCalls, InitialiseCountAndReleaseOnFourThreads) {
  OnThreads([&](int) {
    for (int i = 0; i < 5; ++i) {
      init();
      int n = count();
      // Another thread may release between this thread's init and count, so 0 is as valid as the
      // one camera.
      EXPECT_TRUE(n == 0 || n == 1) << n;
      release();
    }
  });
  ASSERT_EQ(init(), 1);
  EXPECT_EQ(count(), 1);
  ExpectConsistentLastError();
}

TEST_F(ConcurrentCalls, OpenAndCloseTheCameraOnFourThreads) {
  std::atomic<int> opened{0};
  OnThreads([&](int) {
    for (int i = 0; i < 3; ++i) {
      listDevices();
      // An open may fail when another thread interferes, so successes are only counted; one out of
      // the twelve tries is enough below.
      if (open(0, nullptr) == 1) ++opened;
      close();
    }
  });
  EXPECT_GT(opened.load(), 0);
  // The library still opens the camera and delivers frames afterwards.
  ASSERT_EQ(listDevices(), 1);
  ASSERT_EQ(open(0, nullptr), 1);
  std::vector<unsigned char> frame(static_cast<size_t>(size()));
  bool got = false;
  // Frames arrive some time after the open, so this polls for up to 200 x 20 ms, about four
  // seconds.
  for (int i = 0; i < 200 && !got; ++i) {
    got = preview(frame.data(), 0) == 1;
    if (!got) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(got);
}

TEST_F(ConcurrentCalls, MultiPageListAndBase64TextOnFourThreads) {
  ASSERT_EQ(init(), 1);
  // Two pictures whose texts have the same length and differ.
  const std::string first = Path("first.png"), second = Path("second.png");
  ASSERT_TRUE(cv::imwrite(first, cv::Mat(8, 8, CV_8UC3, cv::Scalar(1, 2, 3))));
  ASSERT_TRUE(cv::imwrite(second, cv::Mat(8, 8, CV_8UC3, cv::Scalar(3, 2, 1))));
  int firstLength = 0, secondLength = 0;
  ASSERT_EQ(encode(Wide(first).c_str(), &firstLength), 1);
  // One character more than the reported length leaves room for the terminator, and the same size
  // is passed to getBase64.
  std::string firstText(static_cast<size_t>(firstLength) + 1, '\0');
  ASSERT_EQ(getBase64(firstText.data(), firstLength + 1), 1);
  ASSERT_EQ(encode(Wide(second).c_str(), &secondLength), 1);
  std::string secondText(static_cast<size_t>(secondLength) + 1, '\0');
  ASSERT_EQ(getBase64(secondText.data(), secondLength + 1), 1);
  // Cut at the terminator, since the texts read in the threads are built from C strings and would
  // otherwise differ by trailing zeros.
  firstText.resize(std::strlen(firstText.c_str()));
  secondText.resize(std::strlen(secondText.c_str()));

  OnThreads([&](int t) {
    // Threads 1 and 3 encode the first picture, 0 and 2 the second, so two different texts compete
    // for the same export.
    const std::wstring page = Wide(t % 2 ? first : second);
    // Each thread names its own TIFF, so the threads contend inside the library and not over an
    // output file.
    const std::wstring tiff = Wide(Path("pages" + std::to_string(t) + ".tif"));
    std::vector<char> text(static_cast<size_t>(std::max(firstLength, secondLength)) + 64);
    for (int i = 0; i < 8; ++i) {
      multiPage(page.c_str(), 0, 0);
      multiPage(page.c_str(), 0, 0);
      multiPage(tiff.c_str(), 0, 3);
      multiPage(page.c_str(), 0, 1);
      if (i % 3 == 2) multiPage(page.c_str(), 0, 2);
      if (encode(page.c_str(), nullptr) == 1 && getBase64(text.data(), static_cast<int>(text.size())) == 1) {
        // Another thread's text may have replaced this one, never a mix.
        std::string got = text.data();
        EXPECT_TRUE(got == firstText || got == secondText) << got.size();
      }
    }
  });
  ExpectConsistentLastError();
  EXPECT_EQ(multiPage(Wide(first).c_str(), 0, 2), 1);
}

TEST_F(ConcurrentCalls, SettingsChangeWhileAnotherThreadCaptures) {
  ASSERT_EQ(init(), 1);
  ASSERT_EQ(start(0, nullptr), 1);
  std::atomic<bool> done{false};
  std::atomic<int> captured{0};
  std::thread capturer([&] {
    const std::wstring jpg = Wide(Path("page.jpg")), tif = Wide(Path("page.tif"));
    // Ends after 12 captures or 200 tries, so refused captures cannot keep the case running for
    // ever.
    for (int i = 0; i < 200 && captured.load() < 12; ++i) {
      if (capture(0, i % 2 ? jpg.c_str() : tif.c_str()) == 1)
        ++captured;
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    done = true;
  });
  // Three threads change angle, colour and resolution while the fourth reads the last error. They
  // stop when the capturer is done, or after 400 rounds.
  OnThreads([&](int t) {
    const int angles[] = {0, 90, 180, 270};
    for (int i = 0; !done.load() && i < 400; ++i) {
      switch (t) {
        case 0: setAngle(0, angles[i % 4]); break;
        case 1: setColour(0, i % 3); break;
        // Alternates between 320x240 and 640x480, the two sizes the ini file offers.
        case 2: setResolution(0, i % 2 ? 640 : 320, i % 2 ? 480 : 240); break;
        default: ExpectConsistentLastError(); break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  // Joined before the locals it refers to go away; destroying a joinable std::thread would also
  // terminate the process.
  capturer.join();
  EXPECT_GT(captured.load(), 0);
  ExpectConsistentLastError();
}

}  // namespace

namespace {

class ExitWithOpenCameras : public ConcurrentCalls {};

TEST_F(ExitWithOpenCameras, TheProcessEndsCleanly) {
  // In the "threadsafe" style the child runs the test binary afresh, so it passes through SetUp
  // itself instead of inheriting threads from a fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Exit code 3 marks a failed preparation, and _Exit skips the exit handlers there. std::exit
  // runs them and the static destructors with the camera still open, which is the situation under
  // test.
  EXPECT_EXIT(
      {
        if (listDevices() != 1 || open(0, nullptr) != 1) std::_Exit(3);
        std::vector<unsigned char> frame(static_cast<size_t>(size()));
        for (int i = 0; i < 100 && preview(frame.data(), 0) != 1; ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

TEST_F(ExitWithOpenCameras, AlsoWithThePreviewInTheCallersWindow) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // As above, but the camera draws into a window of the child, and neither is closed before
  // std::exit.
  EXPECT_EXIT(
      {
        HWND window = ck_test::MakePopupWindow(L"ExitHost", DefWindowProcW, 640, 480);
        if (!window || init() != 1 || start(0, window) != 1) std::_Exit(3);
        // The preview runs in the window for a while (frames keep coming,
        // so the pump ends by time).
        w32::testing::PumpUntil([] { return false; }, 200);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
