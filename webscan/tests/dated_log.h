// What the control's dated log holds, for tests that look for its lines.
#pragma once

#include <w32/path.h>
#include <w32/text.h>
#include <w32/unicode.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace velmora {
namespace dated_log {

// Everything the control's dated log holds so far.
inline std::string LogText() {
  std::string folder = w32::ToHostPath(std::string("C:\\datelog"));
  std::string all;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    all += s.str();
  }
  return all;
}

// The log holds the control's own texts in GBK: `utf8` as it is written.
inline std::string Gbk(const std::string& utf8) {
  return w32::WideToMultiByte(w32::Utf8ToWide(utf8), 936);
}

// The log written since `mark` (a LogText() size).
inline std::string LogSince(size_t mark) {
  std::string all = LogText();
  return mark < all.size() ? all.substr(mark) : std::string();
}

}  // namespace dated_log
}  // namespace velmora
