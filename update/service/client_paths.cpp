/*
 * Splits the program's path at the marker and builds the run's paths in a local copy, which
 * reaches the caller only after the length checks, so a refusal leaves the caller's struct
 * unchanged.
 */
#include "client_paths.h"

namespace vm_update {

const char kProgramMarker[] = "UpdateService\\VM_Update";

bool FitsBuffer(const std::string& path) {
  // 127 bytes pass and 128 do not, since the terminator needs one. An embedded NUL would cut the
  // path short in C calls.
  return path.size() < kPathBufferSize && path.find('\0') == std::string::npos;
}

std::string ParentFolder(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

bool MakeClientPaths(const std::string& program, ClientPaths* paths) {
  size_t at = program.find(kProgramMarker);
  // A marker at position 0 would leave an empty client folder and make the other paths relative.
  if (at == std::string::npos || at == 0 || !FitsBuffer(program)) return false;
  ClientPaths p;
  p.program = program;
  p.dir = program.substr(0, at);
  p.config = p.dir + "config\\VMconfig.xml";
  p.info = p.dir + "UpdateFile\\UpdateInfo.xml";
  p.zip = p.dir + "UpdateFile\\Update.zip";
  p.updateFolder = p.dir + "UpdateFile";
  p.backFolder = p.dir + "UpdateBackFile";
  p.configFolder = p.dir + "config";
  p.versionFile = p.dir + "version.vm";
  // The two folders left out are prefixes of paths checked here, so they fit as well.
  for (const std::string* s : {&p.config, &p.info, &p.zip, &p.backFolder, &p.versionFile})
    if (!FitsBuffer(*s)) return false;
  *paths = p;
  return true;
}

}  // namespace vm_update
