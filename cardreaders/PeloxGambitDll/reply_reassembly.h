// Reassembly of one GA 467 reply from the payloads of input reports: the
// first payload starts with 0x02 and a big-endian total length; payloads
// are appended until that many bytes are in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelox {

// The exchange buffer bounds every reply.
constexpr size_t kExchangeBuffer = 2560;

class ReplyReassembly {
 public:
  // `capacity`: the caller's buffer; replies longer than it (or than the
  // exchange buffer) fail.
  explicit ReplyReassembly(size_t capacity) : capacity_(capacity) {}
  enum State { kNeedMore, kDone, kBad };
  // One input report's payload.
  State Feed(const uint8_t* payload, size_t n);
  // The reply: exactly the total length's bytes once done.
  const std::vector<uint8_t>& reply() const { return bytes_; }

 private:
  size_t capacity_;
  size_t total_ = 0;
  std::vector<uint8_t> bytes_;
  State state_ = kNeedMore;
};

}  // namespace pelox
