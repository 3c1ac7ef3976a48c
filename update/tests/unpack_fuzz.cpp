// Arbitrary bytes as Update.zip: unpacking must never write outside the
// folder it unpacks into, nor crash.
#include "package_unpack.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

void RemoveTree(const std::string& path) {
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      std::string child = path + "/" + name;
      struct stat st;
      if (lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) RemoveTree(child);
      else unlink(child.c_str());
    }
    closedir(d);
  }
  rmdir(path.c_str());
}

int CountEntries(const std::string& path) {
  int n = 0;
  if (DIR* d = opendir(path.c_str())) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string base = [] {
    char pattern[] = "/tmp/unpack_fuzz_XXXXXX";
    return std::string(mkdtemp(pattern));
  }();
  std::string zip = base + "/Update.zip";
  std::string folder = base + "/client/UpdateFile";
  mkdir((base + "/client").c_str(), 0755);
  mkdir(folder.c_str(), 0755);
  if (FILE* f = fopen(zip.c_str(), "wb")) {
    fwrite(data, 1, size, f);
    fclose(f);
  }
  update::UnpackPackage(zip, folder);
  // Only Update.zip and client/ may exist beside the folder; client holds only UpdateFile.
  if (CountEntries(base) != 4 || CountEntries(base + "/client") != 3) abort();
  RemoveTree(folder);
  return 0;
}
