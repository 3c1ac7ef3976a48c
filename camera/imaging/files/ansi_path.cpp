/*
 * Takes a wide path to UTF-8 and on to a host file name; a refused path leaves the output string
 * untouched.
 */
#include "imaging/files/ansi_path.h"

#include <w32/path.h>
#include <w32/unicode.h>

namespace mvcam {

bool ToAnsiPath(const wchar_t* path, size_t bufferSize, std::string* ansi) {
  if (!path || !ansi) return false;
  std::string utf8 = w32::WideToUtf8(path);
  if (utf8.size() + 1 > bufferSize) return false;
  *ansi = std::move(utf8);
  return true;
}

std::string HostPathOf(const std::string& ansiPath) { return w32::ToHostPath(std::string_view(ansiPath)); }

}  // namespace mvcam
