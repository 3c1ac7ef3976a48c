// The camera library loaded as a caller loads it, for the tests of the
// recording, page-change, preview and transfer exports: virtual cameras
// from a description, its own TMP and TEMP folders, and the last error.
#pragma once

#include <ck_test/test_env.h>
#include <w32/env.h>
#include <w32/types.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace mvcam_test {

// A document camera and its preview size.
inline const char kDocumentCamera[] =
    "[camera]\nvid = 3C4D\npid = A640\nformats = YUY2 640x480\nfps = 30\nprocamp.sharpness = 0 6 1 4\n";

class CameraLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_ = ck_test::MakeTempDir("tmp");
    setenv("TMP", tmp_.c_str(), 1);
    std::wstring wide(tmp_.begin(), tmp_.end());
    SetEnvironmentVariableW(L"TEMP", wide.c_str());
    unsetenv("PQN_WMP_SCRIPT");
    unsetenv("W32_VIRTUAL_CAMERAS");
    ASSERT_TRUE(lib_.ok()) << lib_.error();
    init_ = Fn<int (*)()>("M_InitDevice");
    release_ = Fn<int (*)()>("M_ReleaseDevice");
    start_ = Fn<int (*)(int, HWND)>("M_StartDevice");
    stop_ = Fn<int (*)(int)>("M_StopDevice");
    lastError_ = Fn<int (*)(wchar_t*, int*)>("M_GetLastError");
  }
  void TearDown() override {
    if (release_) release_();
    unsetenv("W32_VIRTUAL_CAMERAS");
  }

  template <class F>
  F Fn(const char* name) {
    F f = lib_.Get<F>(name);
    EXPECT_NE(f, nullptr) << name;
    return f;
  }

  void VirtualCameras(const std::string& text) {
    std::string path = tmp_ + "/cameras.ini";
    std::ofstream(path) << text;
    setenv("W32_VIRTUAL_CAMERAS", path.c_str(), 1);
  }

  // A session over the document camera; true when it was found.
  bool InitWithDocumentCamera(const std::string& more = "") {
    VirtualCameras(kDocumentCamera + more);
    return init_() == 1;
  }

  // Starts device 0 in a preview window of the library's own. A build
  // without device holders cannot start any camera: the test that needs a
  // running camera is skipped there.
  bool StartedDocumentCamera() { return start_(0, nullptr) == 1; }

  // The last error as "text|code".
  std::wstring LastError() {
    wchar_t text[512];
    int code = 12345;
    EXPECT_EQ(lastError_(text, &code), 1);
    return std::wstring(text) + L"|" + std::to_wstring(code);
  }
  int LastCode() {
    wchar_t text[512];
    int code = 12345;
    lastError_(text, &code);
    return code;
  }

  // A Windows form of a host path under the test's folder.
  std::wstring Under(const std::string& name) const {
    std::string host = tmp_ + "/" + name;
    return std::wstring(host.begin(), host.end());
  }

  std::string tmp_;
  ck_test::Library lib_{ck_test::BinDir() + "/libMVCameraInterface.so"};
  int (*init_)() = nullptr;
  int (*release_)() = nullptr;
  int (*start_)(int, HWND) = nullptr;
  int (*stop_)(int) = nullptr;
  int (*lastError_)(wchar_t*, int*) = nullptr;
};

}  // namespace mvcam_test
