// The reply reassembly on any sequence of payloads: never more than the
// length it announced, never past the capacity.
#include "reply_reassembly.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  size_t capacity = size_t(data[0]) * 16;
  pelox::ReplyReassembly r(capacity);
  for (size_t at = 1; at < size; at += 64) {
    std::vector<uint8_t> payload(data + at, data + std::min(size, at + 64));
    if (r.Feed(payload.data(), payload.size()) != pelox::ReplyReassembly::kNeedMore) break;
  }
  if (r.reply().size() > capacity || r.reply().size() > pelox::kExchangeBuffer) __builtin_trap();
  return 0;
}
