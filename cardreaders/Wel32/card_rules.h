// Card data rules the exports share: the T=1 flag of an answer to reset,
// and the stripe and version layouts of the terminal's replies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace wel32 {

// The answer announces TD1 (T0 bit 0x80) and TD1's low four bits are 1.
// TD1 follows T0 and the TA1, TB1, TC1 that T0's bits 0x10-0x40 announce.
bool AnnouncesT1(const uint8_t* atr, size_t n);

// The stripe reply: L1, track 1, L2, track 2, L3, track 3. False when a
// length runs past the reply.
struct Tracks {
  const uint8_t* data[3] = {};
  size_t length[3] = {};
};
bool ParseTracks(const uint8_t* reply, size_t n, Tracks* tracks);

// The version record: four decimal digits n, then n bytes of text; the
// text never runs past the `n` bytes of the record. False when shorter
// than the count.
bool ParseVersionRecord(const uint8_t* record, size_t n, std::string* text);

}  // namespace wel32
