// Dotted version numbers ("2.10.3"): compared field by field as numbers,
// missing fields reading as 0.
#pragma once

#include <string>

namespace update {

// False when `text` is not dotted decimal numbers (blanks around are allowed).
bool ParseVersion(const std::string& text, std::string* normalized = nullptr);
// <0, 0, >0 as a is older, equal or newer than b; both must parse.
int CompareVersions(const std::string& a, const std::string& b);
// True when `candidate` parses and is strictly newer than `installed`
// (an empty or unreadable installed version counts as 0).
bool IsNewerVersion(const std::string& candidate, const std::string& installed);

}  // namespace update
