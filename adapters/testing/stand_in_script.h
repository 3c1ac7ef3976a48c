// The script of a stand-in for one test: written with its journal line,
// named by the stand-in's variable, and the journal read back.
#pragma once

#include <ck_test/test_env.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace adapter_test {

class StandInScript {
 public:
  explicit StandInScript(const char* variable) : variable_(variable), dir_(ck_test::MakeTempDir("script")) {
    Write("");
  }
  ~StandInScript() { unsetenv(variable_.c_str()); }
  StandInScript(const StandInScript&) = delete;
  StandInScript& operator=(const StandInScript&) = delete;

  // The script's own lines; the journal line is added.
  void Write(const std::string& lines) {
    std::ofstream(dir_ + "/script.txt") << "journal = " << journal() << "\n" << lines;
    setenv(variable_.c_str(), (dir_ + "/script.txt").c_str(), 1);
  }
  std::string journal() const { return dir_ + "/journal.txt"; }
  // Journal lines that start with `prefix`.
  std::vector<std::string> Lines(const std::string& prefix = "") const {
    std::ifstream in(journal());
    std::vector<std::string> found;
    for (std::string line; std::getline(in, line);)
      if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
  }
  void ClearJournal() const { std::ofstream(journal(), std::ios::trunc); }

 private:
  std::string variable_;
  std::string dir_;
};

}  // namespace adapter_test
