// The camera library loaded as a caller loads it, for the tests of its
// exports: virtual cameras from a description, a scripted streamer, its own
// TMP and TEMP folders, the last error and the library log.
#pragma once

#include <ck_test/test_env.h>
#include <w32/env.h>
#include <w32/text.h>
#include <w32/types.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace mvcam_test {

// Everything the library log wrote under `tmp` (the TMP folder the library
// was given), decoded from the ANSI code page. Its lines are queued to a
// writer thread: read it once the session is released, which stops the log
// and so writes them all.
inline std::wstring LibraryLogText(const std::string& tmp) {
  namespace fs = std::filesystem;
  std::string bytes;
  fs::path folder = fs::path(tmp) / "MVCameraInerface";
  if (fs::is_directory(folder)) {
    for (auto& entry : fs::directory_iterator(folder)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      bytes += s.str();
    }
  }
  return w32::MultiByteToWide(bytes, 936);
}

// Writes the scripted streamer library's script into `folder` and points it
// there; its streamer scan then finds what the script names.
inline void WriteStreamerScript(const std::string& folder, const std::string& text) {
  std::string script = folder + "/pqn.txt";
  std::ofstream(script) << text;
  setenv("PQN_WMP_SCRIPT", script.c_str(), 1);
}

// One network camera for the streamer scan to find.
inline const char kOneStreamer[] = "device=192.168.1.20\n";

// The last error as "text|code", read through M_GetLastError.
inline std::wstring LastErrorText(int (*getLastError)(wchar_t*, int*)) {
  wchar_t text[512];
  int code = 12345;
  EXPECT_EQ(getLastError(text, &code), 1);
  return std::wstring(text) + L"|" + std::to_wstring(code);
}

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

  // A streamer scan that finds the network camera of `script`.
  void ScriptStreamer(const std::string& script = kOneStreamer) { WriteStreamerScript(tmp_, script); }

  std::wstring LastError() { return LastErrorText(lastError_); }
  int LastCode() {
    wchar_t text[512];
    int code = 12345;
    lastError_(text, &code);
    return code;
  }

  std::wstring Log() const { return LibraryLogText(tmp_); }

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
