#include "page_paths.h"

#include <w32/path.h>

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <vector>

namespace velmora {
namespace {

// The real path of the longest existing head of `host`, with the rest
// appended unresolved.
std::string Resolve(const std::string& host) {
  std::string head = host, tail;
  while (!head.empty()) {
    char buf[PATH_MAX];
    if (::realpath(head.c_str(), buf)) return std::string(buf) + tail;
    size_t cut = head.rfind('/');
    if (cut == std::string::npos) break;
    tail = head.substr(cut) + tail;
    head = head.substr(0, cut);
  }
  return host;
}

// VM_TakePic, VM_SetScanParam (picName), VM_ShowPic, VM_DeletePath (never a
// drive's root: it deletes the folder) and VM_CheckPathEmpty (a refused
// folder is seen as empty: nothing in it is looked at).
constexpr PagePathArgument kPathArguments[] = {
    {6, 0, true, -1}, {10, 5, true, -1}, {12, 0, true, -1}, {20, 0, false, -1}, {36, 0, true, 1},
};

}  // namespace

const PagePathArgument* PagePathArgumentOf(LONG id) {
  for (const PagePathArgument& a : kPathArguments)
    if (a.id == id) return &a;
  return nullptr;
}

bool ConfinePagePath(const std::wstring& path, std::wstring* clean, bool allowRoot) {
  if (path.size() < 3 || path[1] != L':' || (path[2] != L'\\' && path[2] != L'/')) return false;
  wchar_t letter = path[0];
  if (letter >= L'a' && letter <= L'z') letter = static_cast<wchar_t>(letter - L'a' + L'A');
  if (letter < L'A' || letter > L'Y') return false;
  std::vector<std::wstring> parts;
  std::wstring part;
  for (size_t i = 3; i <= path.size(); ++i) {
    wchar_t c = i < path.size() ? path[i] : L'\\';
    if (c == L'\\' || c == L'/') {
      if (part == L"..") {
        if (parts.empty()) return false;  // above the drive
        parts.pop_back();
      } else if (!part.empty() && part != L".") {
        parts.push_back(part);
      }
      part.clear();
    } else if (c == L'\0' || c == L':') {
      return false;
    } else {
      part += c;
    }
  }
  if (parts.empty() && !allowRoot) return false;
  std::wstring out = std::wstring(1, letter) + L":\\";
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? L"\\" : L"") + parts[i];
  std::string root = Resolve(w32::DriveRoot(static_cast<char>(letter - L'A' + 'a')));
  std::string real = Resolve(w32::ToHostPath(out));
  if (real != root && real.compare(0, root.size() + 1, root + "/") != 0) return false;
  if (!allowRoot && real == root) return false;
  if (clean) *clean = out;
  return true;
}

}  // namespace velmora
