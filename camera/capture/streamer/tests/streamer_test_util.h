// Shared pieces of the streamer source tests: the scripted stand-in of the
// streamer library (from the build's bin folder), its script and journal.
#pragma once

#include "capture/streamer/pqn_streamer_data.h"

#include <ck_test/script_journal.h>
#include <ck_test/test_env.h>
#include <ck_test/wait_for.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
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
    setenv("MVCAM_STREAMER_ACCESS", "mnbvc", 1);
    Script("");
  }

  void Script(const std::string& text) { files_.WriteScript(text); }

  std::vector<std::string> Journal() const { return files_.JournalLines(); }
  // Journal lines that start with `prefix`.
  std::vector<std::string> Calls(const std::string& prefix) const { return files_.JournalLinesStartingWith(prefix); }
  bool Journaled(const std::string& prefix) const { return !Calls(prefix).empty(); }

  std::unique_ptr<CPQNStreamerData> Source() const { return std::make_unique<CPQNStreamerData>(BinFolder()); }

  // A running source on the scripted streamer at 10.0.0.8.
  std::unique_ptr<CPQNStreamerData> Running() const {
    auto source = Source();
    EXPECT_EQ(source->SetupVideo(L"10.0.0.8", nullptr, nullptr, nullptr, 0, 0), 0);
    EXPECT_TRUE(source->Run());
    return source;
  }

  ck_test::ScriptAndJournal files_{"PQN_WMP_SCRIPT", "PQN_WMP_JOURNAL", "streamer"};
};

}  // namespace streamertest
