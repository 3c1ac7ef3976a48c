// Translation between the Windows paths that library code keeps and host paths.
//
//   - '\' and '/' both separate; a "\\?\" prefix is dropped.
//   - Z: is the host root '/'; a POSIX path ("/home/...") is taken as Z:.
//   - Every other drive letter X: lives in $W32_ROOT/x (default
//     ~/.local/share/w32/x), created on demand.
//   - A relative path stays relative to the current folder.
// 8-bit paths are UTF-8 throughout, so a Chinese file name names the same
// file whether it came in wide or 8-bit.
#pragma once

#include <w32/types.h>

#include <string>
#include <string_view>

namespace w32 {

// Host path (UTF-8) for a Windows or POSIX path.
W32API std::string ToHostPath(std::string_view path);
W32API std::string ToHostPath(std::wstring_view path);

// Windows form ("Z:\tmp\x", "C:\out") of a host path, as handed to library code.
W32API std::wstring ToWindowsPath(std::string_view hostPath);
W32API std::string ToWindowsPathUtf8(std::string_view hostPath);

// Host folder that holds drive `letter` (a-z); created when missing.
W32API std::string DriveRoot(char letter);

// $W32_ROOT, or ~/.local/share/w32 when unset.
W32API std::string W32Root();

}  // namespace w32
