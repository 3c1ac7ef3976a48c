// The profile (the home folder), application data under $W32_ROOT/c, the
// temporary folder; shell32 SHGetFolderPath, SHGetSpecialFolderPath,
// SHCreateDirectoryEx.
#include <w32/env.h>
#include <w32/error.h>
#include <w32/fs.h>
#include <w32/path.h>
#include <w32/unicode.h>

#include "fs/fs_util.h"
#include "fs/user_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace w32 {
namespace fs {

// The name becomes one part of C:\Users\<name>. An empty USER counts as unset, and the account
// database is asked next.
std::string UserName() {
  const char* u = std::getenv("USER");
  if (u && *u) return u;
  if (const passwd* pw = getpwuid(getuid())) return pw->pw_name;
  return "user";
}

namespace {

// HOME is taken only when it is an absolute path, so a value such as "me" falls through to the
// account database.
std::string HomeHost() {
  const char* h = std::getenv("HOME");
  if (h && h[0] == '/') return h;
  if (const passwd* pw = getpwuid(getuid())) return pw->pw_dir;
  return "/tmp";
}

// A folder of drive C: that Windows always has, created on first use.
std::wstring DriveCFolder(const std::wstring& windowsPath) {
  // The result is ignored because an existing folder also reports a code other than success. The
  // path is returned even when creation failed, so a caller that needs the folder must check for
  // it.
  CreateFolderTree(ToHostPath(windowsPath));
  return windowsPath;
}

// The text in rest is appended directly to the user name, so it must begin with a backslash.
std::wstring UserFolder(const wchar_t* rest) {
  return DriveCFolder(L"C:\\Users\\" + Utf8ToWide(UserName()) + rest);
}

}  // namespace

// Makes the missing folders from the top down, one prefix of the path at a time. For "/a/b" it
// tries "/a", then "/a/b". A folder that is already there gives ERROR_ALREADY_EXISTS and anything
// else of that name ERROR_FILE_EXISTS, so success means the folder was missing at the first check.
DWORD CreateFolderTree(const std::string& host) {
  if (host.empty()) return ERROR_PATH_NOT_FOUND;
  struct stat st;
  if (stat(host.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS;
  std::string cur;
  // Runs one step past the last character, so that the last part is made even without a closing
  // slash.
  for (size_t i = 0; i <= host.size(); ++i) {
    if (i < host.size() && host[i] != '/') {
      cur += host[i];
      continue;
    }
    if (!cur.empty() && cur != "/" && !(stat(cur.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
      // EEXIST is let through because another process may make the folder between the stat and the
      // mkdir. A plain file in the middle of the path passes here too, but then mkdir fails on the
      // part below it.
      if (mkdir(cur.c_str(), 0777) != 0 && errno != EEXIST) {
        return errno == ENOENT ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno);
      }
    }
    if (i < host.size()) cur += '/';
  }
  return ERROR_SUCCESS;
}

std::wstring ProgramDataFolder() { return DriveCFolder(L"C:\\ProgramData"); }

namespace {

// The folder behind a CSIDL in Windows form; empty when unknown.
// `create` asks for folders in the home to be made when missing (the
// C: ones always are).
std::wstring FolderOf(int csidl, bool create) {
  // The profile and the application data live in different places: with HOME=/home/me the profile
  // is Z:\home\me, while AppData lies under C:\Users.
  std::wstring profile = ProfileFolder();
  std::wstring path;
  bool inHome = false;
  // The flag bits are removed first, or an id combined with CSIDL_FLAG_CREATE would match no case.
  switch (csidl & ~CSIDL_FLAG_MASK) {
    case CSIDL_PROFILE: return profile;
    case CSIDL_APPDATA: return AppDataFolder();
    case CSIDL_LOCAL_APPDATA: return LocalAppDataFolder();
    case CSIDL_COMMON_APPDATA: return ProgramDataFolder();
    case CSIDL_WINDOWS: return DriveCFolder(L"C:\\Windows");
    case CSIDL_SYSTEM: return DriveCFolder(L"C:\\Windows\\System32");
    case CSIDL_PROGRAM_FILES: return DriveCFolder(L"C:\\Program Files");
    case CSIDL_COMMON_DOCUMENTS: return DriveCFolder(L"C:\\Users\\Public\\Documents");
    case CSIDL_PERSONAL: path = profile + L"\\Documents"; inHome = true; break;
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: path = profile + L"\\Desktop"; inHome = true; break;
    case CSIDL_MYPICTURES: path = profile + L"\\Pictures"; inHome = true; break;
    case CSIDL_MYMUSIC: path = profile + L"\\Music"; inHome = true; break;
    case CSIDL_MYVIDEO: path = profile + L"\\Videos"; inHome = true; break;
    default: return {};
  }
  // Folders in the real home are made only on request, so that merely asking for a path does not
  // add a Music or Videos folder there.
  if (inHome && create) CreateFolderTree(ToHostPath(path));
  return path;
}

// Shared by the A and W calls; Ch picks the output text, UTF-8 for char. The caller's buffer must
// hold MAX_PATH characters. It is set to an empty string first and filled as the last step, so it
// stays empty on failure.
template <class Ch>
HRESULT GetFolderPath(int csidl, DWORD, Ch* out) {
  if (!out) return E_INVALIDARG;
  out[0] = 0;
  std::wstring folder = FolderOf(csidl, (csidl & CSIDL_FLAG_CREATE) != 0);
  if (folder.empty()) return E_INVALIDARG;
  std::basic_string<Ch> text;
  if constexpr (sizeof(Ch) == 1)
    text = WideToUtf8(folder);
  else
    text = folder;
  // The length is counted in output units, and the terminator must fit too. A Chinese character
  // takes three bytes in UTF-8, so a folder can fit the wide form and be too long for the 8-bit
  // one.
  if (text.size() >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  // Without the create flag, a missing Documents folder fails here unless the caller passed
  // CSIDL_FLAG_DONT_VERIFY.
  if (!(csidl & CSIDL_FLAG_DONT_VERIFY) && GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES)
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(Ch));
  return S_OK;
}

// The error code is both returned and stored as the last error, and success stores ERROR_SUCCESS.
// A folder that already exists is reported as ERROR_ALREADY_EXISTS.
template <class Ch>
int CreateDirectoryTree(const Ch* path) {
  if (!path) {
    SetLastError(ERROR_BAD_PATHNAME);
    return ERROR_BAD_PATHNAME;
  }
  std::wstring wide;
  if constexpr (sizeof(Ch) == 1)
    wide = Utf8ToWide(path);
  else
    wide = path;
  // Only full paths: a drive path, a UNC name or a POSIX path.
  bool full = (wide.size() >= 3 && wide[1] == L':' && (wide[2] == L'\\' || wide[2] == L'/')) ||
              (!wide.empty() && (wide[0] == L'\\' || wide[0] == L'/'));
  // Refuses names that depend on a current folder, such as "a\b" or "C:out", before anything is
  // created.
  if (!full) {
    SetLastError(ERROR_BAD_PATHNAME);
    return ERROR_BAD_PATHNAME;
  }
  DWORD err = CreateFolderTree(ToHostPath(wide));
  // CreateFolderTree tells a file in the way from an existing folder; callers of this function get
  // one code for both.
  if (err == ERROR_FILE_EXISTS) err = ERROR_ALREADY_EXISTS;
  SetLastError(err);
  return static_cast<int>(err);
}

}  // namespace
}  // namespace fs

std::wstring ProfileFolder() { return ToWindowsPath(fs::HomeHost()); }
std::wstring AppDataFolder() { return fs::UserFolder(L"\\AppData\\Roaming"); }
std::wstring LocalAppDataFolder() { return fs::UserFolder(L"\\AppData\\Local"); }

// Takes the first of the variables that is set and not empty, and C:\Windows if there is none. The
// result ends in a backslash, so a file name can be appended directly; the folder is not created
// here.
std::wstring TempFolder() {
  std::wstring t;
  for (const wchar_t* name : {L"TMP", L"TEMP", L"USERPROFILE"}) {
    if (auto v = GetEnvironmentValue(name); v && !v->empty()) {
      t = *v;
      break;
    }
  }
  if (t.empty()) t = L"C:\\Windows";
  // A relative value is taken from the current folder, as Windows does.
  wchar_t full[4 * MAX_PATH];
  DWORD n = GetFullPathNameW(t.c_str(), sizeof full / sizeof full[0], full, nullptr);
  // A result of 0 is a failure, and one as large as the buffer or larger means the path did not
  // fit; in both cases t keeps its value. It is therefore not empty when back() is called below.
  if (n > 0 && n < sizeof full / sizeof full[0]) t.assign(full, n);
  if (t.back() != L'\\') t += L'\\';
  return t;
}

}  // namespace w32

extern "C" {

HRESULT SHGetFolderPathA(HWND, int csidl, HANDLE, DWORD flags, LPSTR path) {
  return w32::fs::GetFolderPath(csidl, flags, path);
}
HRESULT SHGetFolderPathW(HWND, int csidl, HANDLE, DWORD flags, LPWSTR path) {
  return w32::fs::GetFolderPath(csidl, flags, path);
}
// A true create becomes CSIDL_FLAG_CREATE. The caller learns just success or failure, as the
// HRESULT is reduced to a BOOL.
BOOL SHGetSpecialFolderPathA(HWND, LPSTR path, int csidl, BOOL create) {
  return SUCCEEDED(w32::fs::GetFolderPath(csidl | (create ? CSIDL_FLAG_CREATE : 0), 0, path));
}
BOOL SHGetSpecialFolderPathW(HWND, LPWSTR path, int csidl, BOOL create) {
  return SUCCEEDED(w32::fs::GetFolderPath(csidl | (create ? CSIDL_FLAG_CREATE : 0), 0, path));
}
// The security attributes are ignored; new folders get mode 0777 less the process umask.
int SHCreateDirectoryExA(HWND, LPCSTR path, const SECURITY_ATTRIBUTES*) {
  return w32::fs::CreateDirectoryTree(path);
}
int SHCreateDirectoryExW(HWND, LPCWSTR path, const SECURITY_ATTRIBUTES*) {
  return w32::fs::CreateDirectoryTree(path);
}

}  // extern "C"
