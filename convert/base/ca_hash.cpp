/*
 * Hashes zero-terminated text, picks prime bucket counts from a table and compares floats; the
 * functions share no mutable state.
 */
#include "base/ca_hash.h"

uint32_t CA_HashString(const char* text) {
  uint32_t h = 0;
  if (!text) return h;
  // Going through signed char gives the same hash where plain char is unsigned: byte 0xD6 adds -42
  // modulo 2^32.
  for (; *text; ++text) h = h * 31u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*text)));
  return h;
}

uint32_t CA_HashWString(const char16_t* text) {
  uint32_t h = 0;
  if (!text) return h;
  for (; *text; ++text) h = h * 31u + static_cast<uint32_t>(*text);
  return h;
}

namespace {

// Smallest prime above 2^k for k = 0 ... 26.
constexpr int kPrimeAbovePowerOfTwo[27] = {
    2,       3,       5,        11,       17,       37,       67,       131,      257,
    521,     1031,    2053,     4099,     8209,     16411,    32771,    65537,    131101,
    262147,  524309,  1048583,  2097169,  4194319,  8388617,  16777259, 33554467, 67108879,
};

}  // namespace

int CA_HashTableSizeFor(int n) {
  int k = 0;
  if (n > 1)
    for (unsigned v = static_cast<unsigned>(n); v > 1; v >>= 1) ++k;
  // k can reach 30 for an int, so it is bounded before the table is read.
  if (k <= 26 && kPrimeAbovePowerOfTwo[k] < n) ++k;
  if (k < 4) k = 4;
  if (k > 26) k = 26;
  return kPrimeAbovePowerOfTwo[k];
}

bool CA_FloatNear(float a, float b, float tolerance) {
  // A NaN difference fails both comparisons and gives false.
  float d = a - b;
  return d >= -tolerance && d <= tolerance;
}
