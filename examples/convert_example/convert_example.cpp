// convert_example IMAGE OFD PICTURE_FOLDER DPI [LIBRARY]
//
// A caller of the converter library, as the OFD save wrapper and a counter
// application use it: it loads libPemdarConvert.so (beside this program
// unless LIBRARY names another), adds IMAGE as a page of the OFD package
// OFD with ImagetoOfd (a new package, or one more page of an existing one),
// then renders every page of the package into PICTURE_FOLDER at DPI with
// OfdtoImage. It prints each file's path and size; the converter's own
// record of the calls is AppData/pemdar/convert/Record.log under HOME.
#include <dirent.h>
#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using ImagetoOfdFn = bool (*)(const char*, const char*, float);
using OfdtoImageFn = bool (*)(const char*, const char*, const char*, int);

std::string ProgramFolder() {
  char path[PATH_MAX] = {0};
  const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  std::string self = n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
  const size_t slash = self.rfind('/');
  return slash == std::string::npos ? "." : self.substr(0, slash);
}

void PrintFile(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) std::printf("  %-60s %10lld bytes\n", path.c_str(), static_cast<long long>(st.st_size));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s IMAGE OFD PICTURE_FOLDER DPI [LIBRARY]\n", argv[0]);
    return 2;
  }
  const std::string image = argv[1], ofd = argv[2], folder = argv[3];
  const int dpi = std::atoi(argv[4]);
  const std::string library = argc > 5 ? argv[5] : ProgramFolder() + "/libPemdarConvert.so";
  void* module = dlopen(library.c_str(), RTLD_NOW);
  if (!module) {
    std::fprintf(stderr, "cannot load %s: %s\n", library.c_str(), dlerror());
    return 1;
  }
  auto imageToOfd = reinterpret_cast<ImagetoOfdFn>(dlsym(module, "ImagetoOfd"));
  auto ofdToImage = reinterpret_cast<OfdtoImageFn>(dlsym(module, "OfdtoImage"));
  if (!imageToOfd || !ofdToImage) {
    std::fprintf(stderr, "%s lacks ImagetoOfd or OfdtoImage\n", library.c_str());
    return 1;
  }
  // 100: the image is stored as it is, at its own resolution.
  if (!imageToOfd(image.c_str(), ofd.c_str(), 100.0f)) {
    std::fprintf(stderr, "ImagetoOfd failed\n");
    return 1;
  }
  std::printf("ImagetoOfd: %s added as a page of\n", image.c_str());
  PrintFile(ofd);
  if (!ofdToImage(ofd.c_str(), folder.c_str(), "png", dpi)) {
    std::fprintf(stderr, "OfdtoImage failed\n");
    return 1;
  }
  std::printf("OfdtoImage at %d dpi:\n", dpi);
  std::vector<std::string> pictures;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) pictures.push_back(folder + "/" + name);
    }
    closedir(dir);
  }
  std::sort(pictures.begin(), pictures.end());
  for (const std::string& picture : pictures) PrintFile(picture);
  return 0;
}
