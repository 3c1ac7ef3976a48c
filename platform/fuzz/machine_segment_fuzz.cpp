// Machine-wide segments: the host file of a "Global\" name may be written
// by any user of the machine, so its header (magic, kind, name, payload
// size, holders) is outside bytes. Any file content opens as a valid
// segment or is refused; never a crash, a map past the file or a hang.
#include <w32/shared_segment.h>

#include "fuzz_root.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const wchar_t kName[] = L"Global\\fuzz";
std::string g_host;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  UseFreshW32Root("machine_segment_fuzz");
  setenv("W32_MACHINE_DIR", (std::string(std::getenv("W32_ROOT")) + "/machine").c_str(), 1);
  g_host = w32::SharedSegment::HostPathFor(kName);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  // The folder exists once a first open made it.
  bool created = false;
  w32::SharedSegment::Open(kName, w32::SharedSegment::kUser, 64, true, nullptr, &created);
  FILE* f = std::fopen(g_host.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  for (bool create : {false, true}) {
    auto segment = w32::SharedSegment::Open(kName, w32::SharedSegment::kUser, 64, create, nullptr, &created);
    if (!segment) continue;
    if (segment->size() < 64) std::abort();
    // The whole payload is mapped: reading its last byte stays in bounds.
    volatile uint8_t last = static_cast<uint8_t*>(segment->payload())[segment->size() - 1];
    (void)last;
  }
  return 0;
}
