#include "package_unpack.h"

#include <minizip/unzip.h>

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <memory>

namespace update {
namespace {

// Makes every folder of `relative`'s parent below `base`.
bool MakeParents(const std::string& base, const std::string& relative) {
  for (size_t slash = relative.find('/'); slash != std::string::npos;
       slash = relative.find('/', slash + 1)) {
    std::string folder = base + "/" + relative.substr(0, slash);
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool WriteCurrentEntry(unzFile zip, const std::string& target) {
  if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
  std::string temp = target + ".unpack";
  FILE* out = fopen(temp.c_str(), "wb");
  bool ok = out != nullptr;
  char buffer[65536];
  while (ok) {
    int n = unzReadCurrentFile(zip, buffer, sizeof buffer);
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (fwrite(buffer, 1, static_cast<size_t>(n), out) != static_cast<size_t>(n)) ok = false;
  }
  if (unzCloseCurrentFile(zip) != UNZ_OK) ok = false;  // CRC mismatch shows here
  if (out && fclose(out) != 0) ok = false;
  if (ok && std::rename(temp.c_str(), target.c_str()) != 0) ok = false;
  if (!ok) std::remove(temp.c_str());
  return ok;
}

}  // namespace

bool IsSafeEntryName(const std::string& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  if (name.find('\0') != std::string::npos) return false;
  size_t start = 0;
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
  result.opened = true;
  for (int at = unzGoToFirstFile(zip.get()); at == UNZ_OK; at = unzGoToNextFile(zip.get())) {
    unz_file_info64 info;
    char name[1024];
    if (unzGetCurrentFileInfo64(zip.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
      result.failed.push_back("?");
      continue;
    }
    std::string entry(name, info.size_filename < sizeof name ? info.size_filename : sizeof name - 1);
    if (!IsSafeEntryName(entry)) {
      result.failed.push_back(entry);
      continue;
    }
    std::string relative = entry;
    for (char& c : relative)
      if (c == '\\') c = '/';
    if (!MakeParents(folder, relative)) {
      result.failed.push_back(entry);
      continue;
    }
    if (relative.back() == '/') continue;  // a folder entry
    if (WriteCurrentEntry(zip.get(), folder + "/" + relative)) ++result.written;
    else result.failed.push_back(entry);
  }
  return result;
}

}  // namespace update
