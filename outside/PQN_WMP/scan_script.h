// What the scripted scanner answers.
#pragma once

#include <string>
#include <vector>

namespace pqn_wmp {

struct ScanScript {
  std::vector<std::string> devices;
  int initFailures = 0;
  int infoFailures = 0;
  int emptyAnswers = 0;
};

// Reads the script at `path`; an empty path or a missing file is the empty
// script (nothing found). Unknown lines are passed over.
ScanScript ReadScanScript(const std::string& path);

// Appends one line to the journal at `path` (nothing when it is empty).
void AppendJournal(const std::string& path, const std::string& line);

}  // namespace pqn_wmp
