// CStringAndFilePro: extensions, file type codes and output folders.
#include "StringAndFilePro.h"

#include <w32/error.h>
#include <w32/fs.h>
#include <w32/text.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Longest extension in characters, without the terminator; a caller's buffer therefore needs room
// for 16.
constexpr size_t kMaxExtension = 15;

// Returns 0 with the lower-case extension, or with an empty text if there is no dot. Null
// arguments and extensions over the limit return 3 and write nothing.
template <class Ch>
int ExtensionOf(const Ch* path, Ch* extension) {
  if (!path || !extension) return 3;
  const Ch* dot = nullptr;
  for (const Ch* p = path; *p; ++p)
    if (*p == '.') dot = p;  // anywhere in the path, folder names included
  if (!dot) {
    extension[0] = 0;
    return 0;
  }
  size_t len = 0;
  while (dot[1 + len]) ++len;
  if (len > kMaxExtension) return 3;
  for (size_t i = 0; i < len; ++i) {
    // Only ASCII capitals change: 'J' (74) plus 32 is 'j' (106). Other characters are copied as
    // they are.
    Ch c = dot[1 + i];
    extension[i] = (c >= 'A' && c <= 'Z') ? static_cast<Ch>(c + 32) : c;
  }
  extension[len] = 0;
  return 0;
}

template <class Ch>
bool Equals(const Ch* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (*a != static_cast<Ch>(*b)) return false;
  return *a == 0 && *b == 0;
}

template <class Ch>
int TypeOf(const Ch* path) {
  Ch ext[kMaxExtension + 1] = {};
  // The result can be ignored because a failure leaves the zeroed buffer empty. A null path, an
  // overlong extension, a missing dot and a trailing dot thus all give -1, while an extension not
  // in the table gives -2.
  ExtensionOf(path, ext);
  if (!ext[0]) return -1;
  static const struct {
    const char* name;
    int code;
  } kTypes[] = {{"jpg", 0},  {"jpeg", 0}, {"bmp", 1},  {"png", 2},  {"gif", 3},  {"tga", 4},  {"ras", 5},
                {"pcx", 6},  {"tif", 7},  {"tiff", 7}, {"pdf", 8},  {"asf", 9},  {"avi", 10}, {"mp4", 11},
                {"wmv", 12}, {"txt", 13}, {"doc", 14}, {"docx", 14}, {"xls", 15}, {"xlsx", 15}, {"rar", 16},
                {"zip", 16}, {"exe", 17}};
  for (auto& t : kTypes)
    if (Equals(ext, t.name)) return t.code;
  return -2;
}

bool IsFolder(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

int CStringAndFilePro::GetFileExtensionName(const wchar_t* path, wchar_t* extension) {
  return ExtensionOf(path, extension);
}
int CStringAndFilePro::GetFileExtensionName(const char* path, char* extension) {
  return ExtensionOf(path, extension);
}

int CStringAndFilePro::CheckFileType(const wchar_t* path) { return TypeOf(path); }
int CStringAndFilePro::CheckFileType(const char* path) { return TypeOf(path); }

// True when the path is a folder or its parent folder exists or could be made. The last part
// counts as a file name and is not created: "C:\a\b\c.jpg" makes "C:\a" and then "C:\a\b".
bool CStringAndFilePro::CheckPath(const wchar_t* path) {
  if (!path) return false;
  std::wstring copy = path;
  if (IsFolder(copy)) return true;
  for (auto& c : copy)
    if (c == L'/') c = L'\\';
  size_t cut = copy.rfind(L'\\');
  // A bare name has no folder part to check or create.
  if (cut == std::wstring::npos) return false;
  std::wstring folder = copy.substr(0, cut);
  if (IsFolder(folder)) return true;
  // Every missing folder from the top down.
  std::vector<std::wstring> steps;
  // Collects each prefix that ends before a backslash, shortest first, since CreateDirectoryW
  // makes one level at a time. The pos > 0 test drops the empty prefix of a path that starts with
  // a backslash.
  for (size_t pos = folder.find(L'\\'); pos != std::wstring::npos; pos = folder.find(L'\\', pos + 1))
    if (pos > 0) steps.push_back(folder.substr(0, pos));
  steps.push_back(folder);
  for (auto& step : steps) {
    if (IsFolder(step)) continue;
    // "Already exists" is tolerated because something else may create the folder between the check
    // and this call.
    if (!CreateDirectoryW(step.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  // A file standing where the folder should be also answers "already
  // exists": only a real folder counts.
  return IsFolder(folder);
}

bool CStringAndFilePro::CheckPath(const char* path) {
  if (!path) return false;
  // With -1 as the length, the count includes the terminator, so the buffer below fits exactly.
  int n = MultiByteToWideChar(CP_UTF8, 0, path, -1, nullptr, 0);
  if (n <= 0) return false;
  std::vector<wchar_t> wide(static_cast<size_t>(n));
  if (ConvertChar2WChar(path, wide.data(), n, CP_UTF8) != 0) return false;
  return CheckPath(wide.data());
}
