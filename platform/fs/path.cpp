// Windows path <-> host path translation.
#include <w32/path.h>
#include <w32/unicode.h>

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace w32 {
namespace {

// Translates paths between Windows and host form. Each drive letter is a lower-case folder under
// W32Root, except Z:, which is the host's root. ToHostPath strips a device prefix, then handles
// drive, UNC and other paths in that order, and ToWindowsPathUtf8 maps back. The root is read from
// the environment on each call and not cached.
bool IsSep(char c) { return c == '\\' || c == '/'; }

void MakeDirs(const std::string& dir) {
  std::string cur;
  for (size_t i = 0; i < dir.size(); ++i) {
    cur += dir[i];
    // Creates each level in turn: "/a/b" makes "/a/" and then "/a/b". The leading slash is
    // skipped.
    if ((dir[i] == '/' && i > 0) || i + 1 == dir.size()) {
      mkdir(cur.c_str(), 0755);  // existing folders are fine
    }
  }
}

// Appends `rest` (the part after a drive or root) with '/' separators and
// repeated separators folded.
void AppendRest(std::string& out, std::string_view rest) {
  for (char c : rest) {
    char s = IsSep(c) ? '/' : c;
    // This also drops the separator that starts `rest` when `out` already ends in one, so "C:\x"
    // gets a single slash after the drive folder.
    if (s == '/' && !out.empty() && out.back() == '/') continue;
    out += s;
  }
}

}  // namespace

std::string W32Root() {
  const char* root = std::getenv("W32_ROOT");
  if (root && *root) return root;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.local/share/w32";
}

std::string DriveRoot(char letter) {
  char l = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  if (l == 'z') return "/";
  std::string dir = W32Root() + "/" + l;
  struct stat st;
  // The drive's folder is created on first use, so merely translating a path can write to disk.
  if (stat(dir.c_str(), &st) != 0) MakeDirs(dir);
  return dir;
}

std::string ToHostPath(std::string_view path) {
  // "\\?\C:\x" and "\\.\x" long-path and device prefixes.
  if (path.size() >= 4 && IsSep(path[0]) && IsSep(path[1]) && (path[2] == '?' || path[2] == '.') &&
      IsSep(path[3])) {
    path.remove_prefix(4);
  }
  std::string out;
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    std::string root = DriveRoot(path[0]);
    std::string_view rest = path.substr(2);
    if (root == "/") {
      out = "/";
    } else {
      out = root;
      out += '/';
    }
    AppendRest(out, rest);
    // A bare "C:" yields the drive folder without a slash, while "C:\" keeps it. The size test
    // preserves "/" for "Z:".
    if (out.size() > 1 && out.back() == '/' && (rest.empty() || !IsSep(rest.back()))) out.pop_back();
    return out;
  }
  if (path.size() >= 2 && IsSep(path[0]) && IsSep(path[1])) {
    // A UNC name has no host meaning; keep it recognisable.
    out = "//";
    AppendRest(out, path.substr(2));
    return out;
  }
  AppendRest(out, path);
  return out;
}

std::string ToHostPath(std::wstring_view path) { return ToHostPath(WideToUtf8(path)); }

std::string ToWindowsPathUtf8(std::string_view host) {
  std::string root = W32Root();
  std::string out;
  if (!host.empty() && host[0] == '/') {
    // Inside $W32_ROOT/<letter>: that drive.
    if (host.size() >= root.size() + 2 && host.substr(0, root.size()) == root &&
        host[root.size()] == '/' && std::isalpha(static_cast<unsigned char>(host[root.size() + 1])) &&
        (host.size() == root.size() + 2 || host[root.size() + 2] == '/')) {
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(host[root.size() + 1])));
      out += ':';
      std::string_view rest = host.substr(root.size() + 2);
      // The drive folder itself maps to "C:\", since "C:" alone would not name the root.
      if (rest.empty()) rest = "/";
      for (char c : rest) out += c == '/' ? '\\' : c;
      return out;
    }
    out = "Z:";
  }
  for (char c : host) out += c == '/' ? '\\' : c;
  return out;
}

std::wstring ToWindowsPath(std::string_view host) { return Utf8ToWide(ToWindowsPathUtf8(host)); }

}  // namespace w32
