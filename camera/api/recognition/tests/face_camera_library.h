// The camera library loaded as a caller loads it, with a virtual document
// camera filming a face, the recognition stand-ins beside the library, a
// caller's window and a receiver window on the test's thread.
#pragma once

#include <w32/testing/ui.h>
#include <w32/types.h>
#include <w32/user.h>

#include <ck_test/popup_window.h>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "../../face/tests/face_pictures.h"
#include "../../face/tests/receiver_window.h"
#include "../../preview/tests/camera_library.h"
#include "../../preview/tests/preview_display.h"

namespace mvcam_test {

class FaceCameraLibrary : public CameraLibraryTest {
 protected:
  // The camera films the face at width x height.
  void FilmFace(int width, int height) {
    MVCAM_NEED_FACE_PHOTO();
    unsetenv("FACEENGINE_SCRIPT");
    unsetenv("LIVINGREG_SCRIPT");
    std::string picture = tmp_ + "/face.png";
    ASSERT_TRUE(cv::imwrite(picture, FaceFilling(cv::Size(width, height))));
    VirtualCameras("[camera]\nvid = 3C4D\npid = A640\nformats = YUY2 " + std::to_string(width) + "x" +
                   std::to_string(height) + "\nfps = 30\nprocamp.sharpness = 0 6 1 4\npictures = " + picture + "\n");
    setResolution_ = Fn<int (*)(int, int, int)>("M_SetResolution");
    setCutPage_ = Fn<int (*)(int, int)>("M_SetCutPageType");
    capture_ = Fn<int (*)(int, const wchar_t*)>("M_CaptureImage");
    setReceiver_ = Fn<int (*)(HWND)>("_Z16M_SetMsgRecieverP6HWND__");
    startLiving_ = Fn<int (*)(int, int, int)>("M_StartLivingRecognize");
    caller_ = ck_test::MakePopupWindow(L"FaceCameraCaller", DefWindowProcW, width, height);
    ASSERT_NE(caller_, nullptr);
    ASSERT_EQ(init_(), 1) << LastCode();
    ASSERT_EQ(setResolution_(0, width, height), 1);
  }
  void TearDown() override {
    CameraLibraryTest::TearDown();
    if (caller_) DestroyWindow(caller_);
    w32::testing::PumpPending();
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

  HWND caller_ = nullptr;
  int (*setResolution_)(int, int, int) = nullptr;
  int (*setCutPage_)(int, int) = nullptr;
  int (*capture_)(int, const wchar_t*) = nullptr;
  int (*setReceiver_)(HWND) = nullptr;
  int (*startLiving_)(int, int, int) = nullptr;
};

}  // namespace mvcam_test

// Films the face at width x height; the test ends here (skipped) without
// the photograph.
#define MVCAM_FILM_FACE(width, height)            \
  FilmFace(width, height);                        \
  if (HasFatalFailure() || IsSkipped()) return
