// TEA (32 rounds) over one 8-byte block, and the hex text that carries keys
// and cipher text.
#pragma once

#include <cstdint>

namespace mvcam {
namespace tea {

struct Key {
  uint32_t k[4];
};

// Up to 32 hex characters from the start of the text, two to a byte (an
// odd last one a byte of its own), letters of either case, any other
// character read as 0; missing bytes are 0. The words are little-endian.
Key ParseKey(const char* text);

// The value of one hex digit; 0 for any other character.
unsigned HexDigit(char c);

// Encipher or decipher the block held as two little-endian words.
void Encipher(uint32_t& y, uint32_t& z, const Key& key);
void Decipher(uint32_t& y, uint32_t& z, const Key& key);

}  // namespace tea
}  // namespace mvcam
