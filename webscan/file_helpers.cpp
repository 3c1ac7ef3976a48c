/*
 * Turns the control's Windows-style paths into host file operations: it makes unique file names,
 * creates, removes and lists folders, and reads sizes. Paths stay in the backslash form for
 * callers and are converted by ToHostPath just before a system call. The tree functions use lstat,
 * so a link counts as an entry of its own and is not walked into. The functions share no state,
 * and failures come back as return values or, for the listing, as missing entries.
 */
#include "file_helpers.h"

#include "scanner_log.h"

#include <w32/com.h>
#include <w32/fs.h>
#include <w32/path.h>
#include <w32/unicode.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace velmora {
namespace {

const char kLogSource[] = "FileHelpers";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

// Despite the name the result is UTF-8 and not the ANSI code page. Text for a server goes through
// WideToMultiByte instead.
std::string ToAnsi(const std::wstring& text) { return w32::WideToUtf8(text); }
std::wstring FromAnsi(const std::string& text) { return w32::Utf8ToWide(text); }

int MakeUUIDName(const char* path, char* out) {
  std::string p = path ? path : "";
  // Drive, folder, base name and extension, as the runtime splits a path.
  std::string drive;
  size_t start = 0;
  if (p.size() >= 2 && p[1] == ':') {
    drive = p.substr(0, 2);
    start = 2;
  }
  // For "C:\a\b.jpg" the drive is "C:", the folder "\a\" with its separator, and the extension
  // ".jpg".
  size_t lastSep = std::string::npos;
  for (size_t i = start; i < p.size(); ++i)
    if (IsSeparator(p[i])) lastSep = i;
  std::string folder = lastSep == std::string::npos ? "" : p.substr(start, lastSep + 1 - start);
  std::string name = lastSep == std::string::npos ? p.substr(start) : p.substr(lastSep + 1);
  size_t dot = name.rfind('.');
  std::string ext = dot == std::string::npos ? "" : name.substr(dot);
  if (folder.size() > 255) folder.resize(255);
  // The dot counts, so ".tiff" passes with 5. This and the later failures return before anything
  // is written to out.
  if (ext.size() > 5) return -2;
  GUID g;
  if (FAILED(CoCreateGuid(&g))) return -1;
  char text[64];
  std::snprintf(text, sizeof text, "%08X-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X",
                static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  std::string result = drive + folder + text + ext;
  if (result.size() >= 1024) return -1;
  std::memcpy(out, result.c_str(), result.size() + 1);
  return 0;
}

int CreateFolderOfFile(const char* filePath) {
  std::string p = filePath ? filePath : "";
  VLOG("picName is %s", p.c_str());
  size_t cut = p.rfind('\\');
  std::string folder = cut == std::string::npos ? p : p.substr(0, cut);
  if (folder.size() > 127) folder.resize(127);
  VLOG("szPath is %s", folder.c_str());
  struct stat st;
  // An existing path ends here, because SHCreateDirectoryExW reports a folder that already exists
  // as an error.
  if (::stat(w32::ToHostPath(folder).c_str(), &st) == 0) return 0;
  VLOG("test access");
  int rc = SHCreateDirectoryExW(nullptr, FromAnsi(folder).c_str(), nullptr);
  VLOG("test SHCreateDirectoryEx");
  return rc;
}

static int DeleteHostTree(const std::string& host) {
  DIR* dir = ::opendir(host.c_str());
  if (!dir) return -1;
  while (dirent* e = ::readdir(dir)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    std::string full = host + "/" + e->d_name;
    struct stat st;
    if (::lstat(full.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) DeleteHostTree(full);
    else ::unlink(full.c_str());  // a link goes, its target stays
  }
  ::closedir(dir);
  // Failures inside the loop need no record: rmdir refuses a folder that still has entries, so its
  // result covers the whole tree.
  return ::rmdir(host.c_str()) == 0 ? 0 : -1;
}

int DeleteFolderTree(const char* folder) {
  if (!folder) return -1;
  std::string host = w32::ToHostPath(std::string(folder));
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  // Trailing slashes had to go first, since lstat on "link/" would follow the link. Without them a
  // link to a folder is seen as a link and refused.
  struct stat st;
  if (::lstat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
  return DeleteHostTree(host);
}

void ListFilesRecursive(const std::wstring& folder, std::vector<std::wstring>* out) {
  DIR* dir = ::opendir(w32::ToHostPath(folder).c_str());
  if (!dir) return;
  std::string host = w32::ToHostPath(folder);
  while (dirent* e = ::readdir(dir)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    std::wstring full = folder + L"\\" + w32::Utf8ToWide(e->d_name);
    struct stat st;
    if (::lstat((host + "/" + e->d_name).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) ListFilesRecursive(full, out);
    else out->push_back(full);
  }
  ::closedir(dir);
}

int GetFileSizeKB(const std::wstring& path) {
  struct stat st;
  if (::stat(w32::ToHostPath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  // Whole kilobytes, rounded down: 1023 bytes give 0 and 2047 give 1.
  unsigned long long kb = static_cast<unsigned long long>(st.st_size) / 1024;
  return kb > 2147483647ull ? 2147483647 : static_cast<int>(kb);
}

bool IsPictureFile(const std::wstring& path) {
  size_t dot = path.rfind(L'.');
  std::wstring ext = dot == std::wstring::npos ? path : path.substr(dot + 1);
  return ext == L"jpg" || ext == L"tif" || ext == L"tiff" || ext == L"bmp" || ext == L"png";
}

}  // namespace velmora
