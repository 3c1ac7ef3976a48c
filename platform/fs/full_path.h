// GetFullPathName's rules on Windows-form wide paths.
#pragma once

#include <string>
#include <string_view>

namespace w32 {
namespace fs {

// The current folder in Windows form ("Z:\home\u", "C:\out").
std::wstring CurrentFolder();
// The full, normalised Windows form of `path` ('/' becomes '\', "." and ".."
// folded, relative paths taken from the current folder).
std::wstring FullWindowsPath(std::wstring_view path);

}  // namespace fs
}  // namespace w32
