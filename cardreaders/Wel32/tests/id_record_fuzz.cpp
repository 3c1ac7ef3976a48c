// The answer-body decoder on any bytes: never reads or writes outside the
// body or the record.
#include "id_record.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> body(data, data + size);  // exact size, so reads past it are caught
  wel32::DecodedIDCard card;
  if (wel32::DecodeIdRecord(body.data(), body.size(), &card)) {
    if (card.photoLength < 0 || card.photoLength > 1024) __builtin_trap();
    if (strnlen(card.address, sizeof card.address) == sizeof card.address) __builtin_trap();
  }
  return 0;
}
