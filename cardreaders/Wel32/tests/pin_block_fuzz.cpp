// The PIN-block opener on any block and account: never more than six bytes
// out, and only digits before the zero byte.
#include "pin_block.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 20) return 0;
  char account[12];
  std::memcpy(account, data + 8, 12);
  char out[8];
  std::memset(out, '#', sizeof out);
  if (wel32::OpenPinBlock(data, account, out)) {
    if (out[6] != '#' || out[7] != '#') __builtin_trap();
    for (int i = 0; i < 6 && out[i]; ++i)
      if (out[i] < '0' || out[i] > '9') __builtin_trap();
  }
  return 0;
}
