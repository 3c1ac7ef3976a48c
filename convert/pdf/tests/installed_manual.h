// A manual a Debian package installs as the one PDF of its documentation
// folder (the file name differs between releases, the folder does not).
#pragma once

#include <dirent.h>

#include <deque>
#include <string>

namespace pdf_test {

// The folder's first PDF, or the folder itself when it holds none (the
// tests then skip it as not installed). The text lives as long as the
// process, for tables of sources.
inline const char* InstalledPdfIn(const char* folder) {
  static std::deque<std::string> found;
  std::string path = folder;
  if (DIR* dir = opendir(folder)) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pdf") == 0) {
        path = std::string(folder) + "/" + name;
        break;
      }
    }
    closedir(dir);
  }
  found.push_back(path);
  return found.back().c_str();
}

}  // namespace pdf_test
