#include "fs/full_path.h"

#include <w32/path.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace w32 {
namespace fs {
namespace {

bool IsSep(wchar_t c) { return c == L'\\' || c == L'/'; }
bool IsLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

// Folds "." and ".." in the part after the root; ".." never climbs above
// the root.
std::wstring Normalise(const std::wstring& root, std::wstring_view rest) {
  std::vector<std::wstring> parts;
  std::wstring cur;
  auto flush = [&] {
    if (cur == L"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!cur.empty() && cur != L".") {
      parts.push_back(cur);
    }
    cur.clear();
  };
  for (wchar_t c : rest) {
    if (IsSep(c))
      flush();
    else
      cur += c;
  }
  bool trailing = !rest.empty() && IsSep(rest.back());
  flush();
  std::wstring out = root;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += L'\\';
    out += parts[i];
  }
  if (trailing && !parts.empty()) out += L'\\';
  return out;
}

}  // namespace

std::wstring CurrentFolder() {
  std::string buf(4096, '\0');
  while (!getcwd(buf.data(), buf.size())) {
    if (buf.size() > (1u << 20)) return L"Z:\\";
    buf.resize(buf.size() * 2);
  }
  buf.resize(buf.find('\0'));
  return ToWindowsPath(buf);
}

std::wstring FullWindowsPath(std::wstring_view path) {
  // Device and long-path names are taken as they are.
  if (path.size() >= 4 && IsSep(path[0]) && IsSep(path[1]) && (path[2] == L'?' || path[2] == L'.') &&
      IsSep(path[3])) {
    std::wstring out(path);
    for (auto& c : out)
      if (c == L'/') c = L'\\';
    return out;
  }
  if (path.size() >= 2 && IsSep(path[0]) && IsSep(path[1])) {
    // \\server\share\rest: the share is the root.
    std::wstring_view rest = path.substr(2);
    size_t a = rest.find_first_of(L"\\/");
    size_t b = a == std::wstring_view::npos ? a : rest.find_first_of(L"\\/", a + 1);
    std::wstring root = L"\\\\" + std::wstring(rest.substr(0, b));
    for (auto& c : root)
      if (c == L'/') c = L'\\';
    if (b == std::wstring_view::npos) return root;
    return Normalise(root + L'\\', rest.substr(b + 1));
  }
  std::wstring cwd = CurrentFolder();
  if (path.size() >= 2 && IsLetter(path[0]) && path[1] == L':') {
    std::wstring drive(1, static_cast<wchar_t>(path[0] >= L'a' ? path[0] - 32 : path[0]));
    drive += L':';
    std::wstring_view rest = path.substr(2);
    if (!rest.empty() && IsSep(rest[0])) return Normalise(drive + L'\\', rest);
    // "C:name" is relative to the current folder when that is on C:.
    if (cwd.size() >= 2 && (cwd[0] == drive[0] || cwd[0] == drive[0] + 32) && cwd[1] == L':')
      return Normalise(drive + L'\\', cwd.substr(3) + L'\\' + std::wstring(rest));
    return Normalise(drive + L'\\', rest);
  }
  std::wstring drive = cwd.substr(0, 2);
  if (!path.empty() && IsSep(path[0])) {
    // A POSIX path is a Z: path; a '\' path is the current drive's root.
    if (path[0] == L'/') return Normalise(L"Z:\\", path);
    return Normalise(drive + L'\\', path);
  }
  return Normalise(drive + L'\\', cwd.substr(3) + L'\\' + std::wstring(path));
}

}  // namespace fs
}  // namespace w32
