/*
 * Turns hex text into a 128-bit key and runs TEA in place on one block of two 32-bit words.
 * ParseKey builds the Key that Encipher and Decipher take, and under the same key each undoes the
 * other. Nothing is kept between calls.
 */
#include "api/util/tea.h"

#include <cstring>

namespace mvcam {
namespace tea {
namespace {
constexpr uint32_t kDelta = 0x9E3779B9u;
constexpr int kRounds = 32;
}  // namespace

unsigned HexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return 0;
}

Key ParseKey(const char* text) {
  unsigned char bytes[16] = {};
  size_t len = text ? std::strlen(text) : 0;
  if (len > 32) len = 32;
  // The cap at 32 characters keeps `b` below 16. "abc" gives the bytes 0xAB and 0x0C.
  for (size_t i = 0, b = 0; i < len; i += 2, ++b) {
    unsigned v = HexDigit(text[i]);
    if (i + 1 < len) v = v * 16 + HexDigit(text[i + 1]);
    bytes[b] = static_cast<unsigned char>(v);
  }
  Key key;
  for (int w = 0; w < 4; ++w) {
    // The first byte is the lowest, so "01020304" becomes 0x04030201.
    key.k[w] = static_cast<uint32_t>(bytes[4 * w]) | static_cast<uint32_t>(bytes[4 * w + 1]) << 8 |
               static_cast<uint32_t>(bytes[4 * w + 2]) << 16 | static_cast<uint32_t>(bytes[4 * w + 3]) << 24;
  }
  return key;
}

void Encipher(uint32_t& y, uint32_t& z, const Key& key) {
  uint32_t sum = 0;
  const uint32_t* k = key.k;
  for (int i = 0; i < kRounds; ++i) {
    sum += kDelta;
    y += ((z << 4) + k[0]) ^ (z + sum) ^ ((z >> 5) + k[1]);
    // Uses the `y` just changed, which is why Decipher has to restore `z` first.
    z += ((y << 4) + k[2]) ^ (y + sum) ^ ((y >> 5) + k[3]);
  }
}

void Decipher(uint32_t& y, uint32_t& z, const Key& key) {
  // The product wraps modulo 2^32 to the value Encipher's sum ends on.
  uint32_t sum = kDelta * kRounds;  // 0xC6EF3720
  const uint32_t* k = key.k;
  for (int i = 0; i < kRounds; ++i) {
    z -= ((y << 4) + k[2]) ^ (y + sum) ^ ((y >> 5) + k[3]);
    y -= ((z << 4) + k[0]) ^ (z + sum) ^ ((z >> 5) + k[1]);
    sum -= kDelta;
  }
}

}  // namespace tea
}  // namespace mvcam
