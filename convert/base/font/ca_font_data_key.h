// The key under which font data loaded from memory is shared: its size,
// the 32-bit sum of its little-endian words (trailing bytes ignored) and
// a SHA-256 of all its bytes, so that different data never shares a face.
#pragma once

#include <cstdint>

#include "base/cca_string.h"

// The 32-bit sum of the little-endian 32-bit words of data.
uint32_t CA_FontWordSum(const uint8_t* data, int size);
// "data:<size>:<word sum in hex>:<SHA-256 in hex>".
CCA_String CA_FontDataKey(const uint8_t* data, int size);
