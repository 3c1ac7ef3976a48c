// A second (and third) process for the two-process tests: loads the
// library as a caller does and works one terminal (USB1).
//
//   tdla32_client <libTDLA32.so> hammer <count> <tag>   APDUs echoed back;
//                                                       "ok" or "crossed"
//   tdla32_client <libTDLA32.so> stall                  says "opened", then
//                                                       one APDU (the test
//                                                       kills it meanwhile)
//   tdla32_client <libTDLA32.so> photo <count>          ID card photo texts;
//                                                       "ok <hash>" or "bad"
//   tdla32_client <libTDLA32.so> pin <timeout>          one PIN entry; "pin <digits>"
//                                                       or "failed <code>"
//   tdla32_client <libTDLA32.so> version <count>        device versions; "ok" or
//                                                       "crossed"
//   tdla32_client <libTDLA32.so> timed-apdu             says "opened <ms>", then one
//                                                       contact APDU: "<result> <ms>"
//   tdla32_client <libTDLA32.so> timed-hammer <count> <tag>
//                                                       as hammer, saying "first <ms>"
//                                                       after the first answer
// (<ms>: the machine's monotonic clock in milliseconds, comparable between
// processes.)
#include <dlfcn.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using OpenFn = int (*)(const char*);
using ApduFn = int (*)(int, int, const unsigned char*, unsigned char*);
using PinFn = int (*)(int, int, unsigned char*, int, int, char*);
using VersionFn = int (*)(int, unsigned char*);
using PhotoFn = int (*)(int, char*, char*, char*, char*, char*, char*, char*, char*, char*, char*, char*);
using ContactApduFn = int (*)(int, int, int, const unsigned char*, unsigned char*);

long long NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

uint64_t Hash(const char* text) {
  uint64_t h = 1469598103934665603ull;
  for (; *text; ++text) h = (h ^ static_cast<unsigned char>(*text)) * 1099511628211ull;
  return h;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  void* lib = dlopen(argv[1], RTLD_NOW);
  if (!lib) {
    fprintf(stderr, "%s\n", dlerror());
    return 3;
  }
  auto open = reinterpret_cast<OpenFn>(dlsym(lib, "ICC_Reader_Open"));
  auto apdu = reinterpret_cast<ApduFn>(dlsym(lib, "PICC_Reader_Application"));
  auto photo = reinterpret_cast<PhotoFn>(dlsym(lib, "PICC_Reader_ReadIDPhotoInfo"));
  int handle = open("USB1");
  if (handle <= 0) {
    printf("no reader %d\n", handle);
    return 4;
  }
  std::string mode = argv[2];
  if (mode == "stall") {
    printf("opened\n");
    fflush(stdout);
    unsigned char a[] = {0x00, 0x01}, r[16];
    apdu(handle, 2, a, r);
    return 0;
  }
  if (mode == "timed-apdu") {
    printf("opened %lld\n", NowMs());
    fflush(stdout);
    auto contact = reinterpret_cast<ContactApduFn>(dlsym(lib, "ICC_Reader_Application"));
    unsigned char a[] = {0x00, 0xB0, 0x00, 0x00, 0x02}, r[16];
    int rc = contact(handle, 0x01, 5, a, r);
    printf("%d %lld\n", rc, NowMs());
    return 0;
  }
  int count = argc > 3 ? atoi(argv[3]) : 1;
  if (mode == "hammer" || mode == "timed-hammer") {
    int tag = argc > 4 ? atoi(argv[4]) : 0;
    for (int i = 0; i < count; ++i) {
      unsigned char a[8] = {0x00, static_cast<unsigned char>(tag), static_cast<unsigned char>(i >> 8),
                            static_cast<unsigned char>(i), 1, 2, 3, 4};
      unsigned char r[16] = {0};
      int n = apdu(handle, 8, a, r);
      if (n != 10 || memcmp(a, r, 8) != 0 || r[8] != 0x90) {
        printf("crossed at %d (%d)\n", i, n);
        return 1;
      }
      if (i == 0 && mode == "timed-hammer") {
        printf("first %lld\n", NowMs());
        fflush(stdout);
      }
    }
    printf("ok\n");
    return 0;
  }
  if (mode == "photo") {
    uint64_t first = 0;
    for (int i = 0; i < count; ++i) {
      std::vector<char> text(6000, 0);
      char name[31], sex[7], nation[12], birth[17], address[71], id[37], authority[31], from[17], to[17], msg[5];
      int rc = photo(handle, text.data(), name, sex, nation, birth, address, id, authority, from, to, msg);
      if (rc != 0 || strncmp(text.data(), "/9j/", 4) != 0) {
        printf("bad %d\n", rc);
        return 1;
      }
      uint64_t h = Hash(text.data());
      if (i == 0) first = h;
      if (h != first) {
        printf("bad photo at %d\n", i);
        return 1;
      }
    }
    printf("ok %016llx\n", static_cast<unsigned long long>(first));
    return 0;
  }
  if (mode == "pin") {
    auto pin = reinterpret_cast<PinFn>(dlsym(lib, "ICC_GetInputPass"));
    unsigned char n = 0;
    char digits[64] = {0};
    int rc = pin(handle, count, &n, 1, 0, digits);
    if (rc != 0) printf("failed %d\n", rc);
    else printf("pin %s\n", digits);
    return rc == 0 ? 0 : 1;
  }
  if (mode == "version") {
    auto version = reinterpret_cast<VersionFn>(dlsym(lib, "ICC_Reader_GetDeviceVersion"));
    unsigned char text[256];
    std::string first;
    for (int i = 0; i < count; ++i) {
      memset(text, 0, sizeof(text));
      int rc = version(handle, text);
      if (rc != 0 || (i > 0 && first != reinterpret_cast<char*>(text))) {
        printf("crossed at %d (%d)\n", i, rc);
        return 1;
      }
      if (i == 0) first = reinterpret_cast<char*>(text);
    }
    printf("ok\n");
    return 0;
  }
  return 2;
}
