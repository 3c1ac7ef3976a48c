// The client folder's line files: version.vm (version on the second line)
// and set.ini (area code on the third line, as name=code).
#pragma once

#include <string>

namespace update {

// Line `number` (1-based) of the file at Windows path `path`, without its
// line end (LF or CR LF); empty when the file is missing or ends earlier.
std::string ReadFileLine(const std::string& path, int number);

std::string ReadVersion(const std::string& versionFile);
// The text after the first "=" when it is not the line's first character;
// otherwise the whole third line.
std::string ReadAreaCode(const std::string& setIni);

}  // namespace update
