// kernel32 Get/SetEnvironmentVariable, ExpandEnvironmentStrings.
#include <w32/env.h>
#include <w32/error.h>
#include <w32/fs.h>
#include <w32/path.h>
#include <w32/unicode.h>

#include "fs/fs_util.h"
#include "fs/user_folders.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

extern char** environ;

namespace w32 {
namespace fs {
namespace {

// Held while environ is walked or changed. HostValue and SetValue take it, and SpellingsLocked
// expects its caller to hold it already. The mutex is not recursive, so a holder must not call
// HostValue or SetValue. ExpandUtf8 locks anew for each name, so one expansion can see a change
// made between two names.
std::mutex g_envMutex;

// Folds ASCII letters only, by subtracting 32, so the locale plays no part and the bytes of a
// non-ASCII UTF-8 letter must match exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

// The spellings under which `name` is in the host environment (an exact
// match first).
std::vector<std::string> SpellingsLocked(std::string_view name) {
  std::vector<std::string> found;
  for (char** e = environ; e && *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    // An entry without '=' or with '=' in first place has no name to compare.
    if (!eq || eq == *e) continue;
    std::string_view entry(*e, static_cast<size_t>(eq - *e));
    if (!EqualsNoCase(entry, name)) continue;
    // With PATH and Path both present, asking for "Path" gives {Path, PATH}. The front element is
    // the one HostValue reads and SetValue keeps; without an exact match it is the first in
    // environ order.
    if (entry == name)
      found.insert(found.begin(), std::string(entry));
    else
      found.emplace_back(entry);
  }
  return found;
}

// Copies the value while the lock is held, because a later setenv or unsetenv may invalidate the
// pointer from getenv. A variable that exists but is empty gives an empty string, not nullopt.
std::optional<std::string> HostValue(std::string_view name) {
  std::lock_guard<std::mutex> lock(g_envMutex);
  auto spellings = SpellingsLocked(name);
  if (spellings.empty()) return std::nullopt;
  const char* v = std::getenv(spellings.front().c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

// Names whose host value ValueUtf8 translates when it is a host path. A host value under another
// name, such as PATH, is passed on as it stands.
bool IsFolderVariable(std::string_view name) {
  for (const char* n : {"TEMP", "TMP", "USERPROFILE", "APPDATA", "LOCALAPPDATA", "PROGRAMDATA",
                        "ALLUSERSPROFILE", "PUBLIC", "SYSTEMROOT", "WINDIR"})
    if (EqualsNoCase(name, n)) return true;
  return false;
}

std::string HostTempDir() {
  // Only an absolute TMPDIR counts; an empty or relative one falls back to /tmp.
  const char* t = std::getenv("TMPDIR");
  return t && t[0] == '/' ? t : "/tmp";
}

// What every Windows process finds in its environment.
std::optional<std::wstring> StandardValue(std::string_view name) {
  auto is = [&](const char* n) { return EqualsNoCase(name, n); };
  if (is("TEMP") || is("TMP")) {
    // Trailing backslashes go, but three characters stay so that a root such as "C:\" keeps its
    // meaning: "C:\Temp\" becomes "C:\Temp".
    std::wstring t = ToWindowsPath(HostTempDir());
    while (t.size() > 3 && t.back() == L'\\') t.pop_back();
    return t;
  }
  if (is("USERPROFILE")) return ProfileFolder();
  // HOMEDRIVE and HOMEPATH cut the same folder after its second character, so "C:\Users\x" gives
  // "C:" and "\Users\x" and the two join back together. This relies on the profile folder starting
  // with a drive letter and colon.
  if (is("HOMEDRIVE")) return ProfileFolder().substr(0, 2);
  if (is("HOMEPATH")) {
    std::wstring p = ProfileFolder().substr(2);
    return p.empty() ? L"\\" : p;
  }
  if (is("APPDATA")) return AppDataFolder();
  if (is("LOCALAPPDATA")) return LocalAppDataFolder();
  if (is("PROGRAMDATA") || is("ALLUSERSPROFILE")) return ProgramDataFolder();
  if (is("USERNAME")) return Utf8ToWide(UserName());
  if (is("SYSTEMDRIVE")) return L"C:";
  if (is("SYSTEMROOT") || is("WINDIR")) return L"C:\\Windows";
  if (is("COMPUTERNAME")) {
    char host[256] = {};
    // The last byte is kept out of reach, so the zeroed array still ends the string when a long
    // name is cut.
    gethostname(host, sizeof host - 1);
    std::string upper(host);
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c -= 32;
    return Utf8ToWide(upper);
  }
  return std::nullopt;
}

// The host environment wins over the computed standard value, so a variable set through SetValue
// takes effect, and removing it uncovers the standard one again. A TEMP of "/var/tmp" is
// translated, while one already holding "C:\Work" is returned unchanged.
std::optional<std::string> ValueUtf8(std::string_view name) {
  if (auto host = HostValue(name)) {
    if (IsFolderVariable(name) && !host->empty() && (*host)[0] == '/') return ToWindowsPathUtf8(*host);
    return host;
  }
  if (auto standard = StandardValue(name)) return WideToUtf8(*standard);
  return std::nullopt;
}

// A null value deletes the variable, and deleting one that does not exist still succeeds. A name
// with '=' is refused because the first '=' ends the name in an environment entry.
BOOL SetValue(const std::string& name, const char* value) {
  if (name.empty() || name.find('=') != std::string::npos) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(g_envMutex);
  auto spellings = SpellingsLocked(name);
  // One variable per name whatever its case: keep the spelling already
  // there, drop any other.
  std::string keep = spellings.empty() ? name : spellings.front();
  // A leftover spelling would be the exact match for a later lookup and return its old value. The
  // list holds copies, so changing environ here does not disturb the loop.
  for (size_t i = 1; i < spellings.size(); ++i) unsetenv(spellings[i].c_str());
  if (!value) {
    unsetenv(keep.c_str());
    return TRUE;
  }
  if (setenv(keep.c_str(), value, 1) != 0) {
    SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

template <class Ch>
DWORD GetValue(const std::basic_string<Ch>& utfName, Ch* buffer, DWORD size) {
  auto value = ValueUtf8(Narrow(utfName));
  if (!value) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  std::basic_string<Ch> out;
  if constexpr (sizeof(Ch) == 1)
    out = *value;
  else
    out = Utf8ToWide(*value);
  if (out.empty()) {
    // An empty value reads as 0 with no error.
    if (buffer && size) buffer[0] = 0;
    SetLastError(ERROR_SUCCESS);
    return 0;
  }
  return CopyOut(out, buffer, size);
}

// Here i is the first byte not yet handled, and inserted values are not scanned again. With X and
// b unset, "a%X%b%TEMP%" first emits "a" and "%X", then "%b", each time resuming at the closing
// '%', and finally replaces %TEMP%.
std::string ExpandUtf8(std::string_view src) {
  std::string out;
  size_t i = 0;
  while (i < src.size()) {
    size_t open = src.find('%', i);
    if (open == std::string_view::npos) {
      out.append(src.substr(i));
      break;
    }
    out.append(src.substr(i, open - i));
    size_t close = src.find('%', open + 1);
    if (close == std::string_view::npos) {
      out.append(src.substr(open));
      break;
    }
    std::string_view name = src.substr(open + 1, close - open - 1);
    // An empty name is not looked up, so "%%TEMP%" gives one '%' followed by the value of TEMP.
    auto value = name.empty() ? std::nullopt : ValueUtf8(name);
    if (value) {
      out += *value;
      i = close + 1;
    } else {
      // Left as written; the closing '%' may open the next name.
      out.append(src.substr(open, close - open));
      i = close;
    }
  }
  return out;
}

template <class Ch>
DWORD Expand(const Ch* source, Ch* buffer, DWORD size) {
  if (!source) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string expanded = ExpandUtf8(Narrow(std::basic_string_view<Ch>(source)));
  std::basic_string<Ch> out;
  if constexpr (sizeof(Ch) == 1)
    out = expanded;
  else
    out = Utf8ToWide(expanded);
  // The count includes the terminator and is in units of Ch, so "ab" needs 3. A buffer that is too
  // small is left untouched, and the caller learns of it by comparing the result with its size.
  DWORD needed = static_cast<DWORD>(out.size() + 1);
  if (buffer && size >= needed) {
    std::memcpy(buffer, out.c_str(), needed * sizeof(Ch));
  }
  return needed;
}

}  // namespace
}  // namespace fs

std::optional<std::wstring> GetEnvironmentValue(std::wstring_view name) {
  auto v = fs::ValueUtf8(WideToUtf8(name));
  if (!v) return std::nullopt;
  return Utf8ToWide(*v);
}

}  // namespace w32

extern "C" {

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return w32::fs::GetValue(std::string(name), buffer, size);
}

DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return w32::fs::GetValue(std::wstring(name), buffer, size);
}

BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return w32::fs::SetValue(name, value);
}

BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The string must outlive the call that uses its c_str(). Null is passed on as null, since an
  // empty value sets the variable while a null one deletes it.
  std::string v = value ? w32::WideToUtf8(value) : std::string();
  return w32::fs::SetValue(w32::WideToUtf8(name), value ? v.c_str() : nullptr);
}

DWORD ExpandEnvironmentStringsA(LPCSTR source, LPSTR buffer, DWORD size) {
  return w32::fs::Expand(source, buffer, size);
}

DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR buffer, DWORD size) {
  return w32::fs::Expand(source, buffer, size);
}

}  // extern "C"
