// The camera library loaded as a caller loads it, with a virtual document
// camera filming a face, the recognition stand-ins beside the library, a
// caller's window and a receiver window on the test's thread.
#pragma once

#include <ck_test/test_env.h>
#include <w32/env.h>
#include <w32/testing/ui.h>
#include <w32/types.h>
#include <w32/user.h>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "../../face/tests/face_pictures.h"
#include "../../face/tests/receiver_window.h"

namespace mvcam_test {

// The display's private message that reads one of its objects (wParam 0:
// the crop box into a RECT); 0 when it is there.
constexpr UINT kDisplayGetObject = WM_USER + 109;

class FaceCameraLibrary : public ::testing::Test {
 protected:
  // The camera films the face at width x height.
  void FilmFace(int width, int height) {
    MVCAM_NEED_FACE_PHOTO();
    tmp_ = ck_test::MakeTempDir("tmp");
    setenv("TMP", tmp_.c_str(), 1);
    std::wstring wide(tmp_.begin(), tmp_.end());
    SetEnvironmentVariableW(L"TEMP", wide.c_str());
    unsetenv("PQN_WMP_SCRIPT");
    unsetenv("FACEENGINE_SCRIPT");
    unsetenv("LIVINGREG_SCRIPT");
    std::string picture = tmp_ + "/face.png";
    ASSERT_TRUE(cv::imwrite(picture, FaceFilling(cv::Size(width, height))));
    std::string cameras = tmp_ + "/cameras.ini";
    std::ofstream(cameras) << "[camera]\nvid = 3C4D\npid = A640\nformats = YUY2 " << width << "x" << height
                           << "\nfps = 30\nprocamp.sharpness = 0 6 1 4\npictures = " << picture << "\n";
    setenv("W32_VIRTUAL_CAMERAS", cameras.c_str(), 1);
    ASSERT_TRUE(lib_.ok()) << lib_.error();
    init_ = Fn<int (*)()>("M_InitDevice");
    release_ = Fn<int (*)()>("M_ReleaseDevice");
    start_ = Fn<int (*)(int, HWND)>("M_StartDevice");
    stop_ = Fn<int (*)(int)>("M_StopDevice");
    setResolution_ = Fn<int (*)(int, int, int)>("M_SetResolution");
    setCutPage_ = Fn<int (*)(int, int)>("M_SetCutPageType");
    capture_ = Fn<int (*)(int, const wchar_t*)>("M_CaptureImage");
    setReceiver_ = Fn<int (*)(HWND)>("_Z16M_SetMsgRecieverP6HWND__");
    startLiving_ = Fn<int (*)(int, int, int)>("M_StartLivingRecognize");
    lastError_ = Fn<int (*)(wchar_t*, int*)>("M_GetLastError");
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"FaceCameraCaller";
    RegisterClassW(&wc);
    caller_ = CreateWindowExW(0, L"FaceCameraCaller", L"", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                              nullptr, nullptr, nullptr);
    ASSERT_NE(caller_, nullptr);
    ASSERT_EQ(init_(), 1) << LastCode();
    ASSERT_EQ(setResolution_(0, width, height), 1);
  }
  void TearDown() override {
    if (release_) release_();
    if (caller_) DestroyWindow(caller_);
    w32::testing::PumpPending();
    unsetenv("W32_VIRTUAL_CAMERAS");
  }

  template <class F>
  F Fn(const char* name) {
    F f = lib_.Get<F>(name);
    EXPECT_NE(f, nullptr) << name;
    return f;
  }

  int LastCode() {
    wchar_t text[512];
    int code = 12345;
    lastError_(text, &code);
    return code;
  }

  // The display window of slot 0: the library's own, or the canvas in the
  // caller's window.
  HWND Display() const {
    HWND canvas = GetWindow(caller_, GW_CHILD);
    return canvas ? canvas : FindWindowW(L"ShowVideoWindow", nullptr);
  }
  // The display's crop box; false while it has none.
  bool CropBox(RECT* box) const {
    *box = RECT{};
    return SendMessageW(Display(), kDisplayGetObject, 0, reinterpret_cast<LPARAM>(box)) == 0;
  }

  // Waits for `done`, dispatching this thread's messages.
  static bool Eventually(const std::function<bool()>& done, DWORD limitMs = 10000) {
    return w32::testing::PumpUntil(done, limitMs);
  }
  // Lets `ms` pass, dispatching this thread's messages.
  static void PumpFor(int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    w32::testing::PumpUntil([&] { return std::chrono::steady_clock::now() >= until; }, ms + 1000);
  }

  std::wstring Under(const std::string& name) const {
    std::string host = tmp_ + "/" + name;
    return std::wstring(host.begin(), host.end());
  }

  std::string tmp_;
  ck_test::Library lib_{ck_test::BinDir() + "/libMVCameraInterface.so"};
  HWND caller_ = nullptr;
  int (*init_)() = nullptr;
  int (*release_)() = nullptr;
  int (*start_)(int, HWND) = nullptr;
  int (*stop_)(int) = nullptr;
  int (*setResolution_)(int, int, int) = nullptr;
  int (*setCutPage_)(int, int) = nullptr;
  int (*capture_)(int, const wchar_t*) = nullptr;
  int (*setReceiver_)(HWND) = nullptr;
  int (*startLiving_)(int, int, int) = nullptr;
  int (*lastError_)(wchar_t*, int*) = nullptr;
};

}  // namespace mvcam_test

// Films the face at width x height; the test ends here (skipped) without
// the photograph.
#define MVCAM_FILM_FACE(width, height)            \
  FilmFace(width, height);                        \
  if (HasFatalFailure() || IsSkipped()) return
