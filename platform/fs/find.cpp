// kernel32 FindFirstFile, FindNextFile, FindClose.
#include <w32/error.h>
#include <w32/fs.h>
#include <w32/unicode.h>

#include "fs/fs_util.h"
#include "fs/wildcard.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

namespace w32 {
namespace fs {
namespace {

struct FoundEntry {
  std::string name;  // UTF-8
  DWORD attributes;
  FILETIME creation, access, write;
  uint64_t size;
};

// The matches of one search, taken when the search starts.
class FindObject : public Object {
 public:
  std::vector<FoundEntry> entries;
  // Index of the entry to hand out next. FindFirst sets it to 1 because it delivers entry 0
  // itself; once it equals the number of entries the search is over.
  size_t next = 0;
};

// Closes the directory on whichever path FindFirst returns. Copying is disabled because two owners
// would close the same DIR twice. A failed opendir leaves a null pointer, which the caller must
// test.
class Dir {
 public:
  explicit Dir(const std::string& path) : dir_(opendir(path.c_str())) {}
  ~Dir() {
    if (dir_) closedir(dir_);
  }
  Dir(const Dir&) = delete;
  Dir& operator=(const Dir&) = delete;
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

// Resolves the path first, so that "." or a symbolic link is judged by where it really leads. A
// root translates to three characters, such as "C:\"; a path that cannot be resolved counts as no
// root.
bool IsDriveRoot(const std::string& hostDir) {
  char resolved[4096];
  if (!realpath(hostDir.c_str(), resolved)) return false;
  std::string win = ToWindowsPathUtf8(resolved);
  return win.size() == 3 && win[1] == ':';
}

// Everything of the entry but its name, which each width copies itself.
template <class FindData>
void FillDetails(const FoundEntry& e, FindData* d) {
  d->dwFileAttributes = e.attributes;
  d->ftCreationTime = e.creation;
  d->ftLastAccessTime = e.access;
  d->ftLastWriteTime = e.write;
  d->nFileSizeHigh = static_cast<DWORD>(e.size >> 32);
  d->nFileSizeLow = static_cast<DWORD>(e.size);
  d->dwReserved0 = d->dwReserved1 = 0;
  d->cAlternateFileName[0] = 0;
}

void Fill(const FoundEntry& e, WIN32_FIND_DATAA* d) {
  FillDetails(e, d);
  // There is no length check here: the copy relies on FindFirst having dropped names that Fits
  // rejects. The extra byte is the terminator.
  std::memcpy(d->cFileName, e.name.c_str(), e.name.size() + 1);
}

void Fill(const FoundEntry& e, WIN32_FIND_DATAW* d) {
  FillDetails(e, d);
  std::wstring w = Utf8ToWide(e.name);
  std::memcpy(d->cFileName, w.c_str(), (w.size() + 1) * sizeof(WCHAR));
}

// Whether the name fits the cFileName slot of the caller's width.
bool Fits(const std::string& name, char) { return name.size() < MAX_PATH; }
// Counts wide characters, while the narrow overload counts UTF-8 bytes. Staying below MAX_PATH
// leaves room for the terminator.
bool Fits(const std::string& name, wchar_t) { return Utf8ToWide(name).size() < MAX_PATH; }

template <class Data, class Ch>
HANDLE FindFirst(const std::string& hostPattern, Data* data, Ch width) {
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  size_t slash = hostPattern.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : hostPattern.substr(0, slash);
  std::string mask = slash == std::string::npos ? hostPattern : hostPattern.substr(slash + 1);
  if (mask.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  Dir d(dir);
  if (!d.get()) {
    // A directory that is missing gives ERROR_PATH_NOT_FOUND, whereas an existing one without a
    // match gives ERROR_FILE_NOT_FOUND further down.
    int err = errno;
    SetLastError(err == ENOENT || err == ENOTDIR ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(err));
    return INVALID_HANDLE_VALUE;
  }
  std::wstring wideMask = Utf8ToWide(mask);
  bool root = IsDriveRoot(dir);
  auto find = std::make_shared<FindObject>();
  // The whole directory is read now, so files added or removed later do not change what FindNext
  // returns. Entries keep the order of readdir, which is not sorted.
  while (dirent* ent = readdir(d.get())) {
    std::string name = ent->d_name;
    if (root && (name == "." || name == "..")) continue;  // a drive root has neither
    // A name too long for the slot cannot be handed out whole; leaving it
    // out is safer than handing out a name that opens another file.
    if (!Fits(name, width)) continue;
    if (!MatchesPattern(wideMask, Utf8ToWide(name))) continue;
    std::string full = (dir == "/" ? "" : dir) + "/" + name;
    struct stat st;
    // stat describes the target of a link; lstat steps in for a dangling link, so that it is still
    // listed. An entry deleted since readdir fails both and is skipped.
    if (stat(full.c_str(), &st) != 0 && lstat(full.c_str(), &st) != 0) continue;
    FoundEntry e;
    e.name = name;
    e.attributes = AttributesOf(st, full);
    e.creation = CreationTimeOf(st);
    e.access = FileTimeOf(st.st_atim);
    e.write = FileTimeOf(st.st_mtim);
    e.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    find->entries.push_back(std::move(e));
  }
  // No handle exists yet at this point, so after a search without matches the caller has nothing
  // to close.
  if (find->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  Fill(find->entries[0], data);
  find->next = 1;
  return InsertHandle(find);
}

template <class Data>
BOOL FindNext(HANDLE h, Data* data) {
  auto find = LookupHandleAs<FindObject>(h);
  // A bad handle is reported ahead of a null data pointer when both are wrong.
  if (!find || !data) {
    SetLastError(find ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (find->next >= find->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  Fill(find->entries[find->next++], data);
  return TRUE;
}

}  // namespace

bool IsFindHandle(HANDLE h) { return LookupHandleAs<FindObject>(h) != nullptr; }

}  // namespace fs
}  // namespace w32

extern "C" {

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
  if (!pattern) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // The last argument carries only its type, which selects the Fits overload for this width.
  return w32::fs::FindFirst(w32::fs::HostPathOf(pattern), data, char());
}

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
  if (!pattern) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return w32::fs::FindFirst(w32::fs::HostPathOf(pattern), data, wchar_t());
}

BOOL FindNextFileA(HANDLE h, LPWIN32_FIND_DATAA data) { return w32::fs::FindNext(h, data); }
BOOL FindNextFileW(HANDLE h, LPWIN32_FIND_DATAW data) { return w32::fs::FindNext(h, data); }

BOOL FindClose(HANDLE h) {
  // CloseHandle is not limited to searches, so the type is checked first to keep FindClose from
  // closing, say, a file handle.
  if (!w32::fs::IsFindHandle(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return CloseHandle(h);
}

}  // extern "C"
