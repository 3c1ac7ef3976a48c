/*
 * Helpers for log tests: whole-file reading, line splitting and building a clock value.
 */
#pragma once

#include <w32/types.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace logtest {

inline std::string ReadFile(const std::string& path) {
  // Binary mode keeps the carriage returns that tests compare. A file that cannot be opened reads
  // as empty.
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// The default time yields the stamp 09:05:07.
inline SYSTEMTIME Day(WORD y, WORD m, WORD d, WORD h = 9, WORD mi = 5, WORD s = 7) {
  SYSTEMTIME st{};
  st.wYear = y;
  st.wMonth = m;
  st.wDay = d;
  st.wHour = h;
  st.wMinute = mi;
  st.wSecond = s;
  return st;
}

}  // namespace logtest
