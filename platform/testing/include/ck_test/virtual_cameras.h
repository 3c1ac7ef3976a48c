// The virtual cameras of one test: their description written to a fresh
// file, which W32_VIRTUAL_CAMERAS names until the test is done with it.
#pragma once

#include <ck_test/test_env.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace ck_test {

class VirtualCameraFile {
 public:
  explicit VirtualCameraFile(const std::string& text) { Write(text); }
  ~VirtualCameraFile() { unsetenv("W32_VIRTUAL_CAMERAS"); }
  VirtualCameraFile(const VirtualCameraFile&) = delete;
  VirtualCameraFile& operator=(const VirtualCameraFile&) = delete;

  // A different file starts the cameras' fault counters afresh.
  void Write(const std::string& text) {
    path_ = MakeTempDir("cams") + "/cameras.ini";
    std::ofstream(path_) << text;
    setenv("W32_VIRTUAL_CAMERAS", path_.c_str(), 1);
  }

  const std::string& path() const { return path_; }
  std::string folder() const { return path_.substr(0, path_.find_last_of('/')); }

 private:
  std::string path_;
};

}  // namespace ck_test
