/*
 * Stateless readers of card and terminal bytes that test lengths against the bytes at hand before
 * using them.
 */
#include "card_rules.h"

#include <algorithm>

namespace wel32 {

bool AnnouncesT1(const uint8_t* atr, size_t n) {
  if (n < 3) return false;
  uint8_t t0 = atr[1];
  if (!(t0 & 0x80)) return false;
  size_t at = 2;
  // T0 = 0x90 puts TD1 at index 3; T0 = 0xF0 puts it at index 5.
  for (uint8_t bit : {0x10, 0x20, 0x40})
    if (t0 & bit) ++at;
  return at < n && (atr[at] & 0x0F) == 1;
}

bool ParseTracks(const uint8_t* reply, size_t n, Tracks* tracks) {
  size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    if (at >= n) return false;
    size_t length = reply[at++];
    // `at` never exceeds n here, so the subtraction cannot wrap. Tracks already stored remain set
    // on failure.
    if (length > n - at) return false;
    // Points into `reply`, which must outlive the tracks.
    tracks->data[i] = reply + at;
    tracks->length[i] = length;
    at += length;
  }
  return true;
}

bool ParseVersionRecord(const uint8_t* record, size_t n, std::string* text) {
  if (n < 4) return false;
  // The count reads as decimal text up to its first non-digit.
  size_t count = 0;
  // "0012" gives 12, and so does "12x4".
  for (int i = 0; i < 4 && record[i] >= '0' && record[i] <= '9'; ++i) count = count * 10 + (record[i] - '0');
  text->assign(reinterpret_cast<const char*>(record) + 4, std::min(count, n - 4));
  return true;
}

}  // namespace wel32
