/*
 * Fetches one numbered line of a small text file and, on top of that, the version and the area
 * code, reopening the file on each call.
 */
#include "line_files.h"

#include <w32/path.h>

#include <fstream>

namespace update {

std::string ReadFileLine(const std::string& path, int number) {
  std::ifstream in(w32::ToHostPath(path), std::ios::binary);
  if (!in) return {};
  std::string line;
  for (int i = 1; i <= number; ++i) {
    if (!std::getline(in, line)) return {};
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string ReadVersion(const std::string& versionFile) { return ReadFileLine(versionFile, 2); }

std::string ReadAreaCode(const std::string& setIni) {
  std::string line = ReadFileLine(setIni, 3);
  size_t eq = line.find('=');
  // "area=5101" gives "5101", while "5101" and "=5101" come back whole.
  if (eq == std::string::npos || eq == 0) return line;
  return line.substr(eq + 1);
}

}  // namespace update
