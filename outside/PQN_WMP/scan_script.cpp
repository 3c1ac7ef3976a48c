/*
 * Turns the settings of a script file into the scan's answers. Devices add up in file order, while
 * a repeated count replaces the earlier one.
 */
#include "scan_script.h"

#include "script_file.h"

#include <cstdlib>

namespace pqn_wmp {

namespace {

// Text without a leading number gives 0. The upper limit also keeps the sum of two counts, which
// the scan computes, within an int.
int Count(const std::string& value) {
  long n = std::strtol(value.c_str(), nullptr, 10);
  return n < 0 ? 0 : n > 1000000 ? 1000000 : static_cast<int>(n);
}

}  // namespace

ScanScript ReadScanScript(const std::string& path) {
  ScanScript script;
  ForEachSetting(path, [&](const std::string& key, const std::string& value) {
    if (key == "device")
      script.devices.push_back(value);
    else if (key == "init_failures")
      script.initFailures = Count(value);
    else if (key == "info_failures")
      script.infoFailures = Count(value);
    else if (key == "empty_answers")
      script.emptyAnswers = Count(value);
  });
  return script;
}

}  // namespace pqn_wmp
