// A second process for the two-process tests: loads the library as a
// caller does and runs the steps its arguments name, printing each result.
//
//   wel32_client <libWel32.so> step...
//     open NAME     DC_CardReader_Open    -> "open <result> <handle>"
//     close H|last  DC_CardReader_Close   -> "close <result>"
//     comm PATH     DC_init_comm (9600)   -> "comm <result>"
//     exit          DC_exit_comm of last  -> "exit <result>"
//     wait FILE     waits (up to 20 s) until FILE exists
//     hold          waits until standard input closes
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  void* lib = dlopen(argv[1], RTLD_NOW);
  if (!lib) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 3;
  }
  auto open = reinterpret_cast<int (*)(int*, const char*)>(dlsym(lib, "DC_CardReader_Open"));
  auto close = reinterpret_cast<int (*)(int)>(dlsym(lib, "DC_CardReader_Close"));
  auto comm = reinterpret_cast<int (*)(const char*, int)>(dlsym(lib, "DC_init_comm"));
  auto exitComm = reinterpret_cast<int (*)(int)>(dlsym(lib, "DC_exit_comm"));
  int last = -1;
  for (int i = 2; i < argc; ++i) {
    std::string step = argv[i];
    std::string arg = i + 1 < argc ? argv[i + 1] : "";
    if (step == "open") {
      int h = -1;
      int r = open(&h, arg.c_str());
      if (r == 0) last = h;
      std::printf("open %d %d\n", r, h);
      ++i;
    } else if (step == "close") {
      std::printf("close %d\n", close(arg == "last" ? last : std::atoi(arg.c_str())));
      ++i;
    } else if (step == "comm") {
      int r = comm(arg.c_str(), 9600);
      if (r > 0) last = r;
      std::printf("comm %d\n", r);
      ++i;
    } else if (step == "exit") {
      std::printf("exit %d\n", exitComm(last));
    } else if (step == "wait") {
      struct stat st;
      for (int t = 0; t < 2000 && stat(arg.c_str(), &st) != 0; ++t) usleep(10000);
      ++i;
    } else if (step == "hold") {
      char c;
      while (read(0, &c, 1) == 1) {
      }
    }
    std::fflush(stdout);
  }
  return 0;
}
