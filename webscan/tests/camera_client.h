// A client folder of the test's own that the control takes as its module
// folder, with builds of the standard camera interface placed in it.
#pragma once

#include "dated_log.h"
#include "loadgpydevice.h"
#include "module_state.h"

#include <ck_test/test_env.h>
#include <w32/module.h>
#include <w32/path.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace velmora {
namespace camera_test {

// The scripted builds: whole, and without SaveToPDF.
inline std::string ScriptedDir() { return std::getenv("SCRIPTED_VISTREL_DIR"); }
inline std::string LackingDir() { return std::getenv("LACKING_VISTREL_DIR"); }

class ClientFolder {
 public:
  ClientFolder() : host_(ck_test::MakeTempDir("client")) {
    theApp.moduleFolder = w32::ToWindowsPath(host_) + L"\\";
  }
  // Links every file of `from` into the subfolder `sub` ("" the folder).
  void Place(const std::string& sub, const std::string& from) const {
    std::string to = sub.empty() ? host_ : host_ + "/" + sub;
    mkdir(to.c_str(), 0755);
    for (const auto& entry : std::filesystem::directory_iterator(from))
      if (entry.is_regular_file())
        symlink(entry.path().c_str(), (to + "/" + entry.path().filename().string()).c_str());
  }
  const std::string& host() const { return host_; }

 private:
  std::string host_;
};

// The scripted library's journal, empty when another build is loaded.
inline std::string Journal(const GpyCamera& camera) {
  if (!camera.Entries().module) return {};
  auto fn = reinterpret_cast<const char* (*)()>(
      GetProcAddress(camera.Entries().module, "VistrelJournal"));
  return fn ? fn() : std::string();
}

// Scripts the loaded scripted library afresh (and empties its journal).
inline void Script(const GpyCamera& camera, const char* names, unsigned openable = ~0u,
                   int width = 640, int height = 480, int saveResult = 1) {
  auto fn = reinterpret_cast<void (*)(const char*, unsigned, int, int, int)>(
      GetProcAddress(camera.Entries().module, "ScriptVistrel"));
  ASSERT_NE(fn, nullptr);
  fn(names, openable, width, height, saveResult);
}

// Scripts the scripted library before it loads (SCRIPTED_VISTREL).
inline void ScriptNext(const std::string& names, unsigned openable = ~0u, int width = 640,
                       int height = 480, int saveResult = 1) {
  std::string text = names + "|" + std::to_string(openable) + "|" + std::to_string(width) + "|" +
                     std::to_string(height) + "|" + std::to_string(saveResult);
  setenv("SCRIPTED_VISTREL", text.c_str(), 1);
}

}  // namespace camera_test
}  // namespace velmora
