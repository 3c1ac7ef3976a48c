// The version the updater last installed, kept by the updater in a file of
// its own, <dir>UpdateService\installed.vm, in version.vm's form (its
// second line is the version). It is written in the one step that ends a
// successful install, and an update must be newer than both it and
// version.vm, so the same or an older package is never installed again,
// whatever version.vm says.
#pragma once

#include <string>

namespace update {

// Windows path below the client folder `dir` (trailing backslash).
std::string InstalledRecordPath(const std::string& dir);

// The record's version; empty when there is none.
std::string ReadInstalledRecord(const std::string& dir);
// Replaces the record in one synced rename.
bool WriteInstalledRecord(const std::string& dir, const std::string& version);

// The higher of the record and version.vm (a version that does not parse
// counts as none).
std::string InstalledVersion(const std::string& dir);

}  // namespace update
