/*
 * Turns references between package files into plain package paths and back, working on the text
 * alone without looking whether a file exists. ResolvePath tells root, same-folder and
 * parent-folder references apart and runs Clean before it joins one to a base. MakeRelativePath
 * undoes such a join, and GetParentPath cuts a path down to its folder.
 */
#include "ofd/ofd_package_path.h"

#include <cstring>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Drops drive prefixes, leading separators and blanks, and everything up to
// a ".." step, until none is left.
CCA_String Clean(CCA_String path) {
  static const char* const kSteps[] = {"\\..\\", "\\../", "/../", "/..\\"};
  for (;;) {
    if (path.GetLength() >= 2 && path.GetCStr()[1] == ':') {
      path = path.Mid(2);
      continue;
    }
    const char c = path.GetCStr()[0];
    if (c == '\\' || c == '/' || IsBlank(c)) {
      path = path.Mid(1);
      continue;
    }
    // The earliest of the four spellings is cut along with all before it, so "a/../b" becomes "b".
    // A leading "../" has no separator in front and is left for ResolvePath.
    int cut = -1;
    for (const char* step : kSteps) {
      const int at = path.Find(step);
      if (at >= 0 && (cut < 0 || at < cut)) cut = at;
    }
    if (cut >= 0) {
      path = path.Mid(cut + 4);
      continue;
    }
    return path;
  }
}

}  // namespace

CCA_String ResolvePath(const char* base, const char* path) {
  if (!path || !*path) return CCA_String();
  // Tested before Clean, which would strip the "/" and make this a reference into the base folder.
  if (path[0] == '/') return CCA_String(path + 1);
  if (!base || !*base) return CCA_String(path);
  CCA_String cleaned = Clean(CCA_String(path));
  CCA_String folder(base);
  if (folder.Right(1) != "/") folder += "/";
  if (cleaned.Left(2) == "./") return folder + cleaned.Mid(2);
  if (cleaned.Left(3) == "../") {
    // The base without its last folder: up to its second-to-last "/".
    const int last = folder.GetLength() - 1;
    int cut = -1;
    // Starts left of the closing "/": "a/b/" gives "a/", while "a/" has no parent folder and gives
    // an empty one.
    for (int i = last - 1; i >= 0; --i)
      if (folder.GetCStr()[i] == '/') {
        cut = i;
        break;
      }
    CCA_String parent = cut >= 0 ? folder.Left(cut + 1) : CCA_String();
    return parent + cleaned.Mid(3);
  }
  return folder + cleaned;
}

CCA_String MakeRelativePath(const char* base, const char* path) {
  if (!path || !*path) return CCA_String();
  CCA_String p(path);
  if (!base || !*base) return p;
  const int at = p.Find(base);
  if (at < 0) return p;
  CCA_String rest = p.Mid(at + static_cast<int>(std::strlen(base)));
  if (rest.GetCStr()[0] == '/') rest = rest.Mid(1);
  return rest;
}

CCA_String GetParentPath(const char* path) {
  CCA_String p(path ? path : "");
  const int slash = p.ReverseFind('/');
  if (slash <= 0) return p;
  return p.Left(slash);
}
