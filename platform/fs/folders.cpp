// kernel32 GetTempPath, GetTempFileName, Get/SetCurrentDirectory,
// GetFullPathName.
#include <w32/error.h>
#include <w32/fs.h>
#include <w32/unicode.h>

#include "fs/fs_util.h"
#include "fs/full_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cwchar>

namespace w32 {
namespace fs {
namespace {

// The shared code works on wide text and converts at the end; a one-byte Ch means UTF-8.
template <class Ch>
std::basic_string<Ch> InWidth(const std::wstring& text) {
  if constexpr (sizeof(Ch) == 1)
    return WideToUtf8(text);
  else
    return text;
}

std::wstring WideOf(const char* text) { return Utf8ToWide(text); }
std::wstring WideOf(const wchar_t* text) { return text; }

template <class Ch>
UINT TempFileName(const Ch* path, const Ch* prefix, UINT unique, Ch* name) {
  if (!path || !name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::wstring folder = WideOf(path);
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  // At most three characters of the prefix are used, counted after widening so that a multi-byte
  // UTF-8 character is not cut in the middle.
  std::wstring pre = prefix ? WideOf(prefix).substr(0, 3) : std::wstring();
  // Uses the low 16 bits as uppercase hex without padding: folder "C:\T\", prefix "abc" and 0x1A
  // give "C:\T\abc1A.tmp".
  auto compose = [&](UINT n) {
    wchar_t hex[8];
    std::swprintf(hex, 8, L"%X", n & 0xFFFF);
    return folder + pre + hex + L".tmp";
  };
  // 0xFFFF gives the longest possible name, so one check before any file is created covers each
  // number tried later. The length is measured in the caller's width and leaves room for the
  // terminator.
  if (InWidth<Ch>(compose(0xFFFF)).size() >= MAX_PATH) {
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return 0;
  }
  auto deliver = [&](const std::wstring& full) {
    std::basic_string<Ch> out = InWidth<Ch>(full);
    std::memcpy(name, out.c_str(), (out.size() + 1) * sizeof(Ch));
  };
  // Only the low 16 bits decide: 0x1002F names the file with 2F, while 0x10000 counts as zero and
  // goes on to create a file.
  if (unique & 0xFFFF) {
    // A given number only names the file; nothing is created.
    deliver(compose(unique));
    return unique & 0xFFFF;
  }
  // Start somewhere that differs between processes and calls, then take
  // the first free number.
  auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  UINT n = static_cast<UINT>((now ^ (static_cast<long long>(getpid()) << 8)) & 0xFFFF);
  for (int tries = 0; tries < 0xFFFF; ++tries, n = (n + 1) & 0xFFFF) {
    // Zero is skipped because a result of 0 means failure; after 0xFFFF the search wraps and
    // continues at 1.
    if (n == 0) continue;
    std::wstring full = compose(n);
    std::string host = ToHostPath(full);
    // O_EXCL makes the test for a free name and its creation one step, so two processes cannot
    // both get it. The empty file stays behind to hold the name for the caller.
    int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      deliver(full);
      return n;
    }
    // Only a taken name is worth another number; other errors end the search at once.
    if (errno == EEXIST) continue;
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_DIRECTORY : Win32ErrorFromErrno(errno));
    return 0;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

template <class Ch>
DWORD FullPathName(const Ch* path, DWORD size, Ch* buffer, Ch** filePart) {
  if (!path || !*path) {
    SetLastError(path ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Converted before the search for the last backslash, so that the index counts units of the
  // caller's buffer.
  std::basic_string<Ch> full = InWidth<Ch>(FullWindowsPath(WideOf(path)));
  DWORD r = CopyOut(full, buffer, size);
  // The file part points into buffer, so it is set only when the result is below size. For
  // "C:\a\b.txt" the last backslash is at 4 and the pointer is buffer + 5; "C:\a\" has no file
  // part and gives null.
  if (r < size && filePart) {
    size_t slash = full.find_last_of(static_cast<Ch>('\\'));
    bool endsWithSep = !full.empty() && full.back() == static_cast<Ch>('\\');
    *filePart = endsWithSep || slash == std::basic_string<Ch>::npos ? nullptr : buffer + slash + 1;
  }
  return r;
}

template <class Ch>
BOOL SetCurrent(const Ch* path) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string host = HostPathOf(path);
  // chdir changes the directory of the whole process, so relative host paths used by other threads
  // are affected too. An empty host path never reaches chdir, which is why ENOENT is supplied in
  // place of errno.
  if (host.empty() || chdir(host.c_str()) != 0) {
    int err = host.empty() ? ENOENT : errno;
    SetLastError(err == ENOTDIR ? ERROR_DIRECTORY : err == ENOENT ? MissingPathError(host) : Win32ErrorFromErrno(err));
    return FALSE;
  }
  return TRUE;
}

}  // namespace
}  // namespace fs
}  // namespace w32

extern "C" {

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
  // Converted before copying, so the size and result are in UTF-8 bytes here, not in wide
  // characters.
  return w32::fs::CopyOut(w32::WideToUtf8(w32::TempFolder()), buffer, size);
}
DWORD GetTempPathW(DWORD size, LPWSTR buffer) { return w32::fs::CopyOut(w32::TempFolder(), buffer, size); }

UINT GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR name) {
  return w32::fs::TempFileName(path, prefix, unique, name);
}
UINT GetTempFileNameW(LPCWSTR path, LPCWSTR prefix, UINT unique, LPWSTR name) {
  return w32::fs::TempFileName(path, prefix, unique, name);
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  return w32::fs::CopyOut(w32::WideToUtf8(w32::fs::CurrentFolder()), buffer, size);
}
DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer) {
  return w32::fs::CopyOut(w32::fs::CurrentFolder(), buffer, size);
}
BOOL SetCurrentDirectoryA(LPCSTR path) { return w32::fs::SetCurrent(path); }
BOOL SetCurrentDirectoryW(LPCWSTR path) { return w32::fs::SetCurrent(path); }

DWORD GetFullPathNameA(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* filePart) {
  return w32::fs::FullPathName(path, size, buffer, filePart);
}
DWORD GetFullPathNameW(LPCWSTR path, DWORD size, LPWSTR buffer, LPWSTR* filePart) {
  return w32::fs::FullPathName(path, size, buffer, filePart);
}

}  // extern "C"
