// Page counts of written documents as the command-line tools read them:
// pdfinfo (poppler-utils) and tiffinfo (libtiff-tools). -1 when the tool
// cannot read the file.
#pragma once

#include <cstdio>
#include <string>

namespace demos_test {

inline std::string ToolOutput(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    if (pclose(p) != 0) return {};
  }
  return out;
}

inline int PdfPageCount(const std::string& path) {
  std::string out = ToolOutput("pdfinfo '" + path + "' 2>/dev/null");
  size_t at = out.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(out.substr(at + 6));
}

inline int TiffPageCount(const std::string& path) {
  std::string out = ToolOutput("tiffinfo '" + path + "' 2>/dev/null");
  if (out.empty()) return -1;
  int pages = 0;
  for (size_t at = out.find("TIFF Directory"); at != std::string::npos; at = out.find("TIFF Directory", at + 1))
    ++pages;
  return pages;
}

}  // namespace demos_test
