// The magnetic stripe read: a start request, then 200 ms polls until the
// time-out.
#pragma once

#include <cstdint>
#include <vector>

namespace tdla32 {

// The stripe data into *out: 0, -1 aborted or a failed poll read, -2 time-out,
// -5 bad handle.
int ReadStripe(int handle, int timeoutSeconds, int selector, std::vector<uint8_t>* out);

struct StripeTracks {
  int track2Length = 0;
  std::vector<uint8_t> track2;  // n bytes, the last one a NUL
  int track3Length = 0;
  std::vector<uint8_t> track3;
};
// Splits a reply: byte 0 = n (signed), byte 1 skipped, n bytes of track 2,
// then track 3 up to the reply's last byte. False when the lengths do not
// fit the reply.
bool SplitStripe(const std::vector<uint8_t>& reply, StripeTracks* tracks);

}  // namespace tdla32
