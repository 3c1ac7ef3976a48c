// A second process for the cross-process mutex tests:
//   mutex_holder <name> hold        take the mutex, say "held", wait for
//                                   stdin to close, release, exit
//   mutex_holder <name> hold-exit   the same, but exit without releasing
//   mutex_holder <name> open        open the mutex, say "held", wait for
//                                   stdin to close, exit
// A mutex it cannot make or open: it says "error <code>" and exits with 3.
// A test kills it while it waits to play a holder that dies.
#include <w32/error.h>
#include <w32/sync.h>
#include <w32/unicode.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::wstring name = w32::Utf8ToWide(argv[1]);
  HANDLE m = CreateMutexW(nullptr, FALSE, name.c_str());
  if (!m) {
    printf("error %u\n", static_cast<unsigned>(GetLastError()));
    return 3;
  }
  std::string mode = argv[2];
  if (mode != "open" && WaitForSingleObject(m, INFINITE) == WAIT_FAILED) return 4;
  printf("held\n");
  fflush(stdout);
  char buf[16];
  while (read(0, buf, sizeof(buf)) > 0) {
  }
  if (mode == "hold") ReleaseMutex(m);
  return 0;
}
