// Process environment (kernel32), looked up case-insensitively as on
// Windows.
//
// Variables that hold folders (TEMP, TMP, USERPROFILE, APPDATA,
// LOCALAPPDATA, HOMEPATH ...) read back in Windows form even when the host
// set them as POSIX paths, and the ones every Windows process has are
// supplied when the host lacks them: TEMP and TMP (from $TMPDIR or /tmp),
// USERPROFILE, HOMEDRIVE and HOMEPATH (the home folder), APPDATA and
// LOCALAPPDATA (see <w32/fs.h>), ProgramData, USERNAME, SystemDrive,
// SystemRoot and windir. The 8-bit forms take and give UTF-8.
#pragma once

#include <w32/types.h>

#include <optional>
#include <string>
#include <string_view>

extern "C" {
W32API DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
W32API DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);
W32API BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value);
W32API BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value);
W32API DWORD ExpandEnvironmentStringsA(LPCSTR source, LPSTR buffer, DWORD size);
W32API DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR buffer, DWORD size);
}

namespace w32 {
// The value a library would read, in Windows form where it names a folder.
W32API std::optional<std::wstring> GetEnvironmentValue(std::wstring_view name);
}  // namespace w32

#ifdef UNICODE
#define GetEnvironmentVariable GetEnvironmentVariableW
#define SetEnvironmentVariable SetEnvironmentVariableW
#define ExpandEnvironmentStrings ExpandEnvironmentStringsW
#else
#define GetEnvironmentVariable GetEnvironmentVariableA
#define SetEnvironmentVariable SetEnvironmentVariableA
#define ExpandEnvironmentStrings ExpandEnvironmentStringsA
#endif
