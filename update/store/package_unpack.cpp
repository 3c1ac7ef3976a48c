/*
 * Unpacks a zip archive entry by entry below one folder. UnpackPackage checks each stored name
 * with IsSafeEntryName, opens the entry's parent folder below the base descriptor and lets
 * WriteCurrentEntry stream the data there. A failing entry is listed in the result and the walk
 * goes on, so callers must look at `failed` as well as `opened`.
 */
#include "package_unpack.h"

#include "below_folder.h"

#include <minizip/unzip.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace update {
namespace {

// Writes the current entry as `name` in `folder` through a temporary that
// is renamed into place; neither is ever opened through a link.
bool WriteCurrentEntry(unzFile zip, int folder, const std::string& name) {
  if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
  std::string temp = name + ".unpack";
  UniqueFd out(openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                      0644));
  bool ok = out.valid();
  char buffer[65536];
  while (ok) {
    int n = unzReadCurrentFile(zip, buffer, sizeof buffer);
    if (n < 0) ok = false;
    if (n <= 0) break;
    for (int done = 0; ok && done < n;) {
      ssize_t w = write(out.get(), buffer + done, static_cast<size_t>(n - done));
      // An interrupted write is repeated from the same offset; a write of 0 bytes counts as a
      // failure, since repeating it might never end.
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) ok = false;
      else done += static_cast<int>(w);
    }
  }
  if (unzCloseCurrentFile(zip) != UNZ_OK) ok = false;  // CRC mismatch shows here
  // Closed by hand because a write error may only show at close; release() gives the descriptor up
  // so that UniqueFd does not close it again.
  if (out.valid() && close(out.release()) != 0) ok = false;
  // The rename comes after the CRC and close checks, so a damaged entry never replaces a file that
  // already has this name.
  if (ok && renameat(folder, temp.c_str(), folder, name.c_str()) != 0) ok = false;
  if (!ok) unlinkat(folder, temp.c_str(), 0);
  return ok;
}

}  // namespace

bool IsSafeEntryName(const std::string& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  if (name.find('\0') != std::string::npos) return false;
  size_t start = 0;
  // Compares whole components only: "lib/../x" is refused at its second one, while "a..b" passes.
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

UnpackResult UnpackPackage(const std::string& zipPath, const std::string& folder) {
  UnpackResult result;
  std::unique_ptr<void, decltype(&unzClose)> zip(unzOpen64(zipPath.c_str()), unzClose);
  if (!zip) return result;
  int error = 0;
  UniqueFd base = OpenBaseFolder(folder, &error);
  // Set even when the base folder could not be opened; each entry then ends up in `failed`.
  result.opened = true;
  for (int at = unzGoToFirstFile(zip.get()); at == UNZ_OK; at = unzGoToNextFile(zip.get())) {
    unz_file_info64 info;
    char name[1024];
    if (unzGetCurrentFileInfo64(zip.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
      result.failed.push_back("?");
      continue;
    }
    // Built from the stored length instead of up to the first NUL, so a NUL inside the name
    // reaches IsSafeEntryName and is refused there.
    std::string entry(name, info.size_filename < sizeof name ? info.size_filename : sizeof name - 1);
    if (!IsSafeEntryName(entry)) {
      result.failed.push_back(entry);
      continue;
    }
    std::string parent, leaf;
    SplitLeaf(entry, &parent, &leaf);
    UniqueFd into;
    if (base.valid()) into = OpenFolderBelow(base.get(), parent, true, &error);
    if (!into.valid()) {
      result.failed.push_back(entry);
      continue;
    }
    if (leaf.empty() || leaf == ".") continue;  // a folder entry
    if (WriteCurrentEntry(zip.get(), into.get(), leaf)) ++result.written;
    else result.failed.push_back(entry);
  }
  return result;
}

}  // namespace update
