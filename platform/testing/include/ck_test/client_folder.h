// A client folder of the test's own (under the test's W32_ROOT), holding
// links to built libraries, as an installation lays them out beside each
// other.
#pragma once

#include <ck_test/test_env.h>

#include <w32/path.h>

#include <sys/stat.h>
#include <unistd.h>

#include <initializer_list>
#include <string>

namespace ck_test {

// Makes the folder (a Windows path such as "C:\\client") with links to the
// named files of the build's bin folder; gives its host path.
inline std::string LayOutClientFolder(const char* windowsFolder,
                                      std::initializer_list<const char*> libraries) {
  std::string folder = w32::ToHostPath(std::string(windowsFolder));
  mkdir(folder.c_str(), 0755);
  for (const char* lib : libraries)
    symlink((BinDir() + "/" + lib).c_str(), (folder + "/" + lib).c_str());
  return folder;
}

}  // namespace ck_test
