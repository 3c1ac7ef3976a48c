// Small file helpers shared by the log writers.
#include "log/log_files.h"

#include <w32/sync.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace w32 {
namespace logfiles {

// stat follows symbolic links, so a link to a folder counts as one.
bool FolderExists(const std::string& hostPath) {
  struct stat st;
  return stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeFolders(const std::string& hostPath) {
  if (hostPath.empty()) return false;
  std::string partial;
  for (size_t i = 0; i < hostPath.size(); ++i) {
    partial += hostPath[i];
    bool end = i + 1 == hostPath.size() || hostPath[i + 1] == '/';
    // For "/a/b" this makes "/a", then "/a/b". EEXIST also covers a plain file in the way, hence
    // the final check that the path really is a folder.
    if (end && partial != "/" && mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) break;
  }
  return FolderExists(hostPath);
}

std::string DayStamp(const SYSTEMTIME& day) {
  char buf[16];
  snprintf(buf, sizeof buf, "%04u%02u%02u", day.wYear % 10000u, day.wMonth % 100u, day.wDay % 100u);
  return buf;
}

std::string FormatV(const char* format, va_list args) {
  va_list copy;
  // The measuring pass uses up its argument list, so it gets a copy and the real pass the
  // original.
  va_copy(copy, args);
  int n = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return {};
  // One extra byte takes the terminator vsnprintf writes; the resize below cuts it off again.
  std::string out(static_cast<size_t>(n) + 1, '\0');
  vsnprintf(out.data(), out.size(), format, args);
  out.resize(static_cast<size_t>(n));
  return out;
}

SYSTEMTIME LocalNow() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return now;
}

}  // namespace logfiles
}  // namespace w32
