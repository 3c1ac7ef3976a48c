// A second process for the cross-process event and mapping tests:
//   shared_object_peer wait <event>          open the event, say "ready",
//                                            wait for it, say "woke", exit
//   shared_object_peer set <event>           set the event, exit
//   shared_object_peer poke <mapping> <byte> write the byte at offset 0 of
//                                            the mapping, say "done", wait
//                                            for stdin to close, exit
//   shared_object_peer make <mapping> <byte> the same, making the mapping
//                                            (256 bytes) when it is missing
//   shared_object_peer peek <mapping>        make or open the mapping, say
//                                            "byte <n>" (offset 0), or
//                                            "error <code>", exit
#include <w32/error.h>
#include <w32/file_mapping.h>
#include <w32/handle.h>
#include <w32/sync.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::string mode = argv[1];
  if (mode == "wait" || mode == "set") {
    HANDLE e = OpenEventA(EVENT_ALL_ACCESS, FALSE, argv[2]);
    if (!e) return 3;
    if (mode == "set") return SetEvent(e) ? 0 : 4;
    printf("ready\n");
    fflush(stdout);
    if (WaitForSingleObject(e, 10000) != WAIT_OBJECT_0) return 5;
    printf("woke\n");
    fflush(stdout);
    return 0;
  }
  if (mode == "peek") {
    HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 256, argv[2]);
    if (!m) {
      printf("error %u\n", static_cast<unsigned>(GetLastError()));
      return 0;
    }
    auto* view = static_cast<unsigned char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!view) return 4;
    printf("byte %d\n", view[0]);
    UnmapViewOfFile(view);
    CloseHandle(m);
    return 0;
  }
  if ((mode == "poke" || mode == "make") && argc >= 4) {
    HANDLE m = mode == "poke" ? OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, argv[2])
                              : CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 256, argv[2]);
    if (!m) return 3;
    auto* view = static_cast<unsigned char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!view) return 4;
    view[0] = static_cast<unsigned char>(std::atoi(argv[3]));
    printf("done\n");
    fflush(stdout);
    char buf[16];
    while (read(0, buf, sizeof(buf)) > 0) {
    }
    UnmapViewOfFile(view);
    CloseHandle(m);
    return 0;
  }
  return 2;
}
