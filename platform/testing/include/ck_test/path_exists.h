// Whether a test's file (or folder) is there.
#pragma once

#include <sys/stat.h>

#include <string>

namespace ck_test {

// Whether a file or folder is at the host path `path`.
inline bool PathExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

}  // namespace ck_test
