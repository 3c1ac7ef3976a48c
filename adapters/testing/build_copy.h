// Copies of built libraries in a fresh folder of a test, so a test can
// change what lies beside a library (Config.ini, a missing outside
// library) without touching build/bin.
#pragma once

#include <ck_test/test_env.h>

#include <filesystem>
#include <initializer_list>
#include <string>

namespace adapter_test {

// Copies each file (relative to build/bin) into `folder`, keeping its name;
// the folder is made with its parents.
inline void CopyBuilt(const std::string& folder, std::initializer_list<const char*> files) {
  std::filesystem::create_directories(folder);
  for (const char* file : files) {
    std::filesystem::path from = std::filesystem::path(ck_test::BinDir()) / file;
    std::filesystem::copy_file(from, std::filesystem::path(folder) / from.filename(),
                               std::filesystem::copy_options::overwrite_existing);
  }
}

}  // namespace adapter_test
