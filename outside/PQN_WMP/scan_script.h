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

}  // namespace pqn_wmp
