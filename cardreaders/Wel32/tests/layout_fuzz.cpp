// Fuzz target: the stripe reply layout (first byte even) and the version
// record (odd) never read past their input.
#include "card_rules.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // A copy of exactly the input, so that a read past it is caught.
  std::vector<uint8_t> reply(data + 1, data + size);
  if (data[0] % 2 == 0) {
    wel32::Tracks t;
    if (wel32::ParseTracks(reply.data(), reply.size(), &t)) {
      size_t sum = 0;
      for (int i = 0; i < 3; ++i) {
        std::string track(reinterpret_cast<const char*>(t.data[i]), t.length[i]);
        sum += track.size() + 1;
      }
      if (sum > reply.size()) __builtin_trap();
    }
  } else {
    std::string text;
    if (wel32::ParseVersionRecord(reply.data(), reply.size(), &text) && text.size() + 4 > reply.size())
      __builtin_trap();
  }
  return 0;
}
