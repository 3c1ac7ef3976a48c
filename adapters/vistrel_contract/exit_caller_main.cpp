// A caller of a standard camera interface build that leaves as many
// callers do: it opens the first camera, takes a preview frame and saves a
// picture, then returns from main with the library still loaded (no
// dlclose), the camera still open or closed first.
//
//   vistrel_exit_caller <libvistrel.so> <picture path> open|closed
//
// Prints "captured" once the picture is saved; the exit status is 0 when
// all went well and the process left cleanly.
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  void* lib = dlopen(argv[1], RTLD_NOW);
  if (!lib) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 3;
  }
  auto list = reinterpret_cast<int (*)()>(dlsym(lib, "ListDevices"));
  auto open = reinterpret_cast<int (*)(int, const void*)>(dlsym(lib, "OpenCamera"));
  auto close = reinterpret_cast<int (*)()>(dlsym(lib, "CloseCamera"));
  auto size = reinterpret_cast<int (*)()>(dlsym(lib, "GetSize"));
  auto preview = reinterpret_cast<int (*)(unsigned char*, int)>(dlsym(lib, "GetPreviewImage"));
  auto save = reinterpret_cast<int (*)(const char*)>(dlsym(lib, "SaveImage"));
  if (!list || !open || !close || !size || !preview || !save) return 4;
  if (list() < 1 || open(0, nullptr) != 1) return 5;
  int bytes = 0;
  for (int i = 0; i < 1000 && (bytes = size()) <= 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (bytes <= 0) return 6;
  std::vector<unsigned char> frame(static_cast<size_t>(bytes));
  if (preview(frame.data(), 0) != 1) return 7;
  if (save(argv[2]) != 1) return 8;
  std::printf("captured\n");
  std::fflush(stdout);
  if (std::string(argv[3]) == "closed" && close() != 1) return 9;
  return 0;
}
