// The paths of one updater run, formed from the program's own path: the
// client folder <dir> is the text before "UpdateService\VM_Update", and
// every other path is <dir> followed by a fixed relative path. All are
// Windows paths that must fit the 128-byte buffers of the store; a path
// that does not fit is refused, never cut.
#pragma once

#include <string>

namespace vm_update {

constexpr size_t kPathBufferSize = 128;

// Where the program lies below the client folder.
extern const char kProgramMarker[];

struct ClientPaths {
  std::string program;
  std::string dir;           // trailing backslash
  std::string config;        // <dir>config\VMconfig.xml
  std::string info;          // <dir>UpdateFile\UpdateInfo.xml
  std::string zip;           // <dir>UpdateFile\Update.zip
  std::string updateFolder;  // <dir>UpdateFile
  std::string backFolder;    // <dir>UpdateBackFile
  std::string configFolder;  // <dir>config
  std::string versionFile;   // <dir>version.vm
};

// False when `program` does not lie at the marker or a path does not fit.
bool MakeClientPaths(const std::string& program, ClientPaths* paths);

// True when `path` fits a 128-byte buffer with its terminator.
bool FitsBuffer(const std::string& path);

// The folder part of a Windows path (before its last separator).
std::string ParentFolder(const std::string& path);

}  // namespace vm_update
