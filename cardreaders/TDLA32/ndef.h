// The NDEF message that card emulation presents, turned into one text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tdla32 {

// Walks the records of the NDEF TLV in `memory` (tag byte, one-byte
// length m, then m message bytes) and returns the ANSI text of its "en"
// text records and its URI records, in order. Every length is checked
// against the bytes at hand: a record that runs past the message or the
// data ends the walk, and the text keeps the records before it.
std::string NdefText(const uint8_t* memory, size_t size);

// The bytes of the message to read: m + 2.
inline size_t NdefExtent(const uint8_t* memory, size_t size) { return size >= 2 ? memory[1] + 2u : 0; }

}  // namespace tdla32
