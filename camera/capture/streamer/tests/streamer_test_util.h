// Shared pieces of the streamer source tests: the scripted stand-in of the
// streamer library (from the build's bin folder), its script and journal.
#pragma once

#include "capture/streamer/pqn_streamer_data.h"

#include <ck_test/test_env.h>
#include <ck_test/wait_for.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace streamertest {

inline std::wstring Folder(const std::string& path) { return std::wstring(path.begin(), path.end()) + L"/"; }
inline std::wstring BinFolder() { return Folder(ck_test::BinDir()); }
inline std::wstring VariantFolder(const char* name) {
  return Folder(ck_test::BinDir() + "/testlibs/" + name);
}

using ck_test::WaitFor;

class StreamerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ck_test::MakeTempDir("streamer");
    journal_ = dir_ + "/journal.txt";
    setenv("PQN_WMP_JOURNAL", journal_.c_str(), 1);
    setenv("MVCAM_STREAMER_ACCESS", "mnbvc", 1);
    Script("");
  }

  void Script(const std::string& text) {
    std::string path = dir_ + "/script.txt";
    std::ofstream(path) << text;
    setenv("PQN_WMP_SCRIPT", path.c_str(), 1);
  }

  std::vector<std::string> Journal() const {
    std::ifstream in(journal_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Journal lines that start with `prefix`.
  std::vector<std::string> Calls(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const auto& line : Journal())
      if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
  }
  bool Journaled(const std::string& prefix) const { return !Calls(prefix).empty(); }

  std::unique_ptr<CPQNStreamerData> Source() const { return std::make_unique<CPQNStreamerData>(BinFolder()); }

  // A running source on the scripted streamer at 10.0.0.8.
  std::unique_ptr<CPQNStreamerData> Running() const {
    auto source = Source();
    EXPECT_EQ(source->SetupVideo(L"10.0.0.8", nullptr, nullptr, nullptr, 0, 0), 0);
    EXPECT_TRUE(source->Run());
    return source;
  }

  std::string dir_, journal_;
};

}  // namespace streamertest
