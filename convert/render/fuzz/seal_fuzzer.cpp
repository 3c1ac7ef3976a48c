// Reads untrusted DER as a seal and as a signed value, and asks the plug-in
// class for the seal picture from each.
#include <cstdint>
#include <cstdio>

#include "render/crf_oes_plugin.h"
#include "render/ofd_seal_reader.h"
#include "../tests/reader_plugin.h"

namespace {

void Ask(ReaderPlugin& plugin, const uint8_t* seal, int sealLength, const uint8_t* value, int valueLength) {
  uint8_t* picture = nullptr;
  char* type = nullptr;
  int length = 0, typeLength = 0;
  LONG width = 0, height = 0;
  if (plugin.GetSealPicture(seal, sealLength, value, valueLength, &picture, &length, &type, &typeLength, &width,
                            &height) == 0) {
    // The picture is the caller's to read in full and free.
    volatile uint8_t sum = 0;
    for (int i = 0; i <= length; ++i) sum = static_cast<uint8_t>(sum + picture[i]);
    if (typeLength != 4 || type[3] != 0) __builtin_trap();
  }
  delete[] picture;
  delete[] type;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The reader's messages would flood the fuzzer's output.
  std::freopen("/dev/null", "w", stdout);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  const long length = static_cast<long>(size);
  ReadSeal(data, length);
  ReadSignedValue(data, length);
  ReaderPlugin plugin;
  Ask(plugin, data, static_cast<int>(size), nullptr, 0);
  Ask(plugin, nullptr, 0, data, static_cast<int>(size));
  return 0;
}
