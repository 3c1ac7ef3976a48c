/*
 * Builds one reply over successive Feed calls; once done or bad, the state stays, so a new reply
 * needs a new object.
 */
#include "reply_reassembly.h"

#include <algorithm>

namespace pelox {

ReplyReassembly::State ReplyReassembly::Feed(const uint8_t* payload, size_t n) {
  if (state_ != kNeedMore) return state_;
  if (bytes_.empty()) {
    if (n < 3 || payload[0] != 0x02) return state_ = kBad;
    total_ = size_t(payload[1]) << 8 | payload[2];
    if (total_ < 3 || total_ > kExchangeBuffer || total_ > capacity_) return state_ = kBad;
  }
  // Cuts the padding of the last report: a 35-byte reply takes 35 of 64.
  size_t take = std::min(n, total_ - bytes_.size());
  bytes_.insert(bytes_.end(), payload, payload + take);
  return state_ = bytes_.size() >= total_ ? kDone : kNeedMore;
}

}  // namespace pelox
