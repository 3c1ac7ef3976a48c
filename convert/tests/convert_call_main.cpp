// Calls one export of the converter library as another program would and
// exits 1 when it returned true, 0 when false, 2 when the library or the
// export is missing. Tests run it where the call needs a process of its
// own (a file size limit).
//   convert_call <library> pdf <source.pdf> <dest.ofd>
//   convert_call <library> image <source image> <dest.ofd> <ratio>
//   convert_call <library> render <source.ofd> <folder> <suffix> <dpi>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  void* library = dlopen(argv[1], RTLD_NOW);
  if (!library) return 2;
  const char* kind = argv[2];
  if (std::strcmp(kind, "pdf") == 0) {
    auto fn = reinterpret_cast<bool (*)(const char*, const char*)>(dlsym(library, "PdftoOfd"));
    return fn ? fn(argv[3], argv[4]) : 2;
  }
  if (std::strcmp(kind, "image") == 0 && argc >= 6) {
    auto fn = reinterpret_cast<bool (*)(const char*, const char*, float)>(dlsym(library, "ImagetoOfd"));
    return fn ? fn(argv[3], argv[4], static_cast<float>(std::atof(argv[5]))) : 2;
  }
  if (std::strcmp(kind, "render") == 0 && argc >= 7) {
    auto fn = reinterpret_cast<bool (*)(const char*, const char*, const char*, int)>(dlsym(library, "OfdtoImage"));
    return fn ? fn(argv[3], argv[4], argv[5], std::atoi(argv[6])) : 2;
  }
  return 2;
}
