// libFuzzer: any bytes as the reader's field buffer, placed into a record
// with a guard after it.
#include "card_fields.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Shorter inputs leave the rest of the buffer as the reader cleared it;
  // longer ones are cut to the buffer.
  char16_t fields[nomira::kFieldUnits] = {};
  std::memcpy(fields, data, std::min(size, sizeof fields));
  struct Guarded {
    IDCardInfo info;
    unsigned char guard[32];
  } record{};
  nomira::PlaceFields(fields, nomira::kFieldUnits, &record.info);
  for (unsigned char b : record.guard)
    if (b != 0) __builtin_trap();
  if (record.info.photoPath[0] != 0) __builtin_trap();
  return 0;
}
