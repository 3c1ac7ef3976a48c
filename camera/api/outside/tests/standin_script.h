// A stand-in's script for the length of one test: written to a scratch
// folder and named by the stand-in's environment variable, with a journal
// beside it.
#pragma once

#include <ck_test/test_env.h>
#include <w32/unicode.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace mvcam_test {

class StandInScript {
 public:
  StandInScript(const char* envVar, const std::string& text = "") : var_(envVar) {
    dir_ = ck_test::MakeTempDir("standin");
    path_ = dir_ + "/script.txt";
    journal_ = dir_ + "/journal.txt";
    Write(text);
    setenv(var_.c_str(), path_.c_str(), 1);
  }
  ~StandInScript() { unsetenv(var_.c_str()); }
  StandInScript(const StandInScript&) = delete;
  StandInScript& operator=(const StandInScript&) = delete;

  void Write(const std::string& text) { std::ofstream(path_, std::ios::trunc) << text << "\njournal = " << journal_ << "\n"; }

  std::vector<std::string> Journal() const {
    std::vector<std::string> lines;
    std::ifstream in(journal_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  void ClearJournal() const { std::ofstream(journal_, std::ios::trunc); }
  const std::string& dir() const { return dir_; }

 private:
  std::string var_, dir_, path_, journal_;
};

// How many lines of a journal are exactly `line`, and whether any is.
inline long CountLines(const std::vector<std::string>& journal, const std::string& line) {
  return static_cast<long>(std::count(journal.begin(), journal.end(), line));
}
inline bool HasLine(const std::vector<std::string>& journal, const std::string& line) {
  return CountLines(journal, line) > 0;
}

// build/bin, where the stand-ins are, as the folder the bridges load from.
inline std::wstring StandInFolder() { return w32::Utf8ToWide(ck_test::BinDir()) + L"/"; }

}  // namespace mvcam_test
