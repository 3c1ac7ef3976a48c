// Reassembly of a reply from input report payloads.
#include "reply_reassembly.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using pelox::ReplyReassembly;

// Writes the length high byte first: 1305 is 0x0519, so bytes 1 and 2 are 05 and 19. `total` must
// be at least 3 for the header to fit.
std::vector<uint8_t> Reply(size_t total) {
  std::vector<uint8_t> r(total, 0x55);
  r[0] = 0x02;
  r[1] = static_cast<uint8_t>(total >> 8);
  r[2] = static_cast<uint8_t>(total);
  return r;
}

// Pads the last payload with zeros to 64 bytes, as a fixed-size report would; a 35-byte reply thus
// brings 29 extra bytes that must not show up in the result.
ReplyReassembly::State FeedAll(ReplyReassembly& a, const std::vector<uint8_t>& bytes) {
  ReplyReassembly::State s = ReplyReassembly::kNeedMore;
  for (size_t at = 0; at < bytes.size() && s == ReplyReassembly::kNeedMore; at += 64) {
    std::vector<uint8_t> payload(64, 0);
    std::copy(bytes.begin() + at, bytes.begin() + std::min(bytes.size(), at + 64), payload.begin());
    s = a.Feed(payload.data(), payload.size());
  }
  return s;
}

// The bad lengths are one past a limit: 65 and 2401 exceed the caller's capacity, while 2561 is
// within its 4000 but over the exchange buffer's 2560.
TEST(ReplyReassembly, LengthsAndStartByte) {
  struct Case {
    size_t total, capacity;
    ReplyReassembly::State want;
  } cases[] = {
      {35, 64, ReplyReassembly::kDone},     {1305, 2400, ReplyReassembly::kDone},
      {2329, 2400, ReplyReassembly::kDone}, {65, 64, ReplyReassembly::kBad},
      {2401, 2400, ReplyReassembly::kBad},  {2561, 4000, ReplyReassembly::kBad},
  };
  for (const auto& c : cases) {
    ReplyReassembly a(c.capacity);
    EXPECT_EQ(FeedAll(a, Reply(c.total)), c.want) << c.total;
    if (c.want == ReplyReassembly::kDone) EXPECT_EQ(a.reply(), Reply(c.total)) << c.total;
  }
  std::vector<uint8_t> wrong = Reply(35);
  wrong[0] = 0x07;
  ReplyReassembly a(64);
  EXPECT_EQ(FeedAll(a, wrong), ReplyReassembly::kBad);
  // A reply that ends early leaves the reassembly waiting for more.
  ReplyReassembly b(2400);
  std::vector<uint8_t> whole = Reply(1305);
  // 64 of the 1305 announced bytes.
  std::vector<uint8_t> first(whole.begin(), whole.begin() + 64);
  EXPECT_EQ(b.Feed(first.data(), first.size()), ReplyReassembly::kNeedMore);
}

}  // namespace
