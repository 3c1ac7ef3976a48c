// The two files of a scripted stand-in library for one test, in a fresh
// folder: the journal it appends its calls to, named by its journal
// variable from the start, and the script it follows, named by its script
// variable once one is written (until then it runs without a script).
#pragma once

#include <ck_test/test_env.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ck_test {

class ScriptAndJournal {
 public:
  ScriptAndJournal(const char* scriptVar, const char* journalVar, const std::string& tag)
      : scriptVar_(scriptVar), journalVar_(journalVar), dir_(MakeTempDir(tag)) {
    journal_ = dir_ + "/journal.txt";
    setenv(journalVar_.c_str(), journal_.c_str(), 1);
    unsetenv(scriptVar_.c_str());
  }
  ~ScriptAndJournal() {
    unsetenv(scriptVar_.c_str());
    unsetenv(journalVar_.c_str());
  }
  ScriptAndJournal(const ScriptAndJournal&) = delete;
  ScriptAndJournal& operator=(const ScriptAndJournal&) = delete;

  void WriteScript(const std::string& text) const {
    std::string path = dir_ + "/script.txt";
    std::ofstream(path) << text;
    setenv(scriptVar_.c_str(), path.c_str(), 1);
  }

  std::string JournalText() const {
    std::ifstream in(journal_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> JournalLines() const {
    std::ifstream in(journal_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Journal lines that start with `prefix`.
  std::vector<std::string> JournalLinesStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& line : JournalLines())
      if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
  }

  // The folder of both files; tests may keep files of their own there.
  const std::string& dir() const { return dir_; }

 private:
  std::string scriptVar_, journalVar_, dir_, journal_;
};

}  // namespace ck_test
