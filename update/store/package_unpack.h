// Unpacking of Update.zip below the UpdateFile folder. Every entry lands
// under its stored name; an entry that is absolute, has a drive letter or
// climbs out with ".." is a failing entry and is skipped, and no folder or
// file below the folder is opened through a link, so a package can never
// write outside the folder it is unpacked into.
#pragma once

#include <string>
#include <vector>

namespace update {

// True when `name` (either slash) stays below the folder it is unpacked into.
bool IsSafeEntryName(const std::string& name);

struct UnpackResult {
  bool opened = false;              // false: not a readable zip archive
  int written = 0;                  // files written
  std::vector<std::string> failed;  // entries refused or not written
};

// Host paths. Each file is written to a temporary name and renamed into place.
UnpackResult UnpackPackage(const std::string& zipPath, const std::string& folder);

}  // namespace update
