#include "scan_script.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace pqn_wmp {

namespace {

std::string Trim(const std::string& s) {
  size_t begin = s.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return {};
  size_t end = s.find_last_not_of(" \t\r");
  return s.substr(begin, end - begin + 1);
}

int Count(const std::string& value) {
  long n = std::strtol(value.c_str(), nullptr, 10);
  return n < 0 ? 0 : n > 1000000 ? 1000000 : static_cast<int>(n);
}

}  // namespace

ScanScript ReadScanScript(const std::string& path) {
  ScanScript script;
  if (path.empty()) return script;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = Trim(line.substr(0, eq));
    std::string value = Trim(line.substr(eq + 1));
    if (key == "device")
      script.devices.push_back(value);
    else if (key == "init_failures")
      script.initFailures = Count(value);
    else if (key == "info_failures")
      script.infoFailures = Count(value);
    else if (key == "empty_answers")
      script.emptyAnswers = Count(value);
  }
  return script;
}

void AppendJournal(const std::string& path, const std::string& line) {
  if (path.empty()) return;
  if (FILE* f = std::fopen(path.c_str(), "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

}  // namespace pqn_wmp
