// Fuzz target: replies as a serial byte stream (first byte even) or as a
// sequence of HID reports of a payload the first byte chooses (odd), then
// decoded as DC_command does.
#include "frame.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  wel32::ReplyAssembler reader;
  wel32::ReplyAssembler::State state = wel32::ReplyAssembler::kNeedMore;
  const uint8_t* bytes = data + 1;
  size_t n = size - 1;
  if (data[0] % 2 == 0) {
    // Serial: reads of up to what is missing, as the exchange asks.
    size_t at = 0;
    while (state == wel32::ReplyAssembler::kNeedMore && at < n) {
      size_t take = std::min(reader.Missing(), n - at);
      if (take == 0) break;
      state = reader.Feed(bytes + at, take);
      at += take;
    }
  } else {
    size_t payload = 1 + data[0] / 2;
    for (size_t at = 0; state == wel32::ReplyAssembler::kNeedMore && at + payload <= n; at += payload)
      state = reader.Feed(bytes + at, payload);
  }
  if (state == wel32::ReplyAssembler::kDone) {
    std::vector<uint8_t> out(reader.text().size() / 2 + 1);
    int length = 0;
    wel32::DecodeReply(reader.text(), out.data(), &length);
    if (length < 0 || static_cast<size_t>(length) > out.size()) __builtin_trap();
  }
  return 0;
}
