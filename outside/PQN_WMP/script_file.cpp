/*
 * Finds the script and the journal through environment variables, splits the script into trimmed
 * key and value pairs, and appends lines to the journal. No state is kept between calls: variables
 * and files are read afresh each time.
 */
#include "script_file.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace pqn_wmp {

namespace {

// An unset variable and an empty one look the same to callers.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string Trim(const std::string& s) {
  // '\r' is included so that files with Windows line ends read the same.
  size_t begin = s.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return {};
  size_t end = s.find_last_not_of(" \t\r");
  return s.substr(begin, end - begin + 1);
}

}  // namespace

std::string ScriptPath() { return Env("PQN_WMP_SCRIPT"); }

void ForEachSetting(const std::string& path,
                    const std::function<void(const std::string& key, const std::string& value)>& take) {
  if (path.empty()) return;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    // Only the first '=' splits, so "a=b=c" gives key "a" and value "b=c".
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    take(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
  }
}

void Journal(const std::string& line) {
  const std::string path = Env("PQN_WMP_JOURNAL");
  if (path.empty()) return;
  // Opened and closed for each line, so a reader sees every finished call at once. A journal that
  // cannot be opened is passed over silently.
  if (FILE* f = std::fopen(path.c_str(), "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

}  // namespace pqn_wmp
