// Small helpers shared by the file and folder exports.
#pragma once

#include <w32/fs.h>
#include <w32/path.h>
#include <w32/types.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <string_view>

namespace w32 {
namespace fs {

// Host path of an 8-bit (UTF-8) or wide Windows path; empty for null.
inline std::string HostPathOf(const char* path) { return path ? ToHostPath(std::string_view(path)) : std::string(); }
inline std::string HostPathOf(const wchar_t* path) { return path ? ToHostPath(std::wstring_view(path)) : std::string(); }

// Windows form of a host path in the character width of the caller.
std::string WindowsFormA(std::string_view hostPath);
std::wstring WindowsFormW(std::string_view hostPath);
inline std::string WindowsForm(std::string_view hostPath, char) { return WindowsFormA(hostPath); }
inline std::wstring WindowsForm(std::string_view hostPath, wchar_t) { return WindowsFormW(hostPath); }

// Text in the caller's width from UTF-8 and back.
std::string Narrow(std::wstring_view text);
inline std::string Narrow(std::string_view text) { return std::string(text); }
std::wstring WidenUtf8(std::string_view text);

// ERROR_FILE_NOT_FOUND when the folder of `hostPath` exists, else
// ERROR_PATH_NOT_FOUND: what Windows tells apart for a missing name.
DWORD MissingPathError(const std::string& hostPath);
// Sets the last error for a failed host call on `hostPath` (errno), telling
// a missing file from a missing folder. Returns the code.
DWORD SetLastErrorForPath(int err, const std::string& hostPath);

// Windows attributes and times of a stat result.
DWORD AttributesOf(const struct stat& st, const std::string& hostPath);
FILETIME FileTimeOf(const struct timespec& ts);
// The host keeps no creation time in a stat result: the earlier of the last
// write and the last status change stands in.
FILETIME CreationTimeOf(const struct stat& st);

// Copies `text` with its terminator into `buffer` of `size` characters.
// Returns the length without the terminator, or, when it does not fit, the
// size needed with the terminator (nothing written): the Windows rule of
// GetTempPath, GetCurrentDirectory and their kin.
template <class Ch>
DWORD CopyOut(const std::basic_string<Ch>& text, Ch* buffer, DWORD size) {
  if (!buffer || text.size() + 1 > size) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.data(), text.size() * sizeof(Ch));
  buffer[text.size()] = 0;
  return static_cast<DWORD>(text.size());
}

}  // namespace fs
}  // namespace w32
