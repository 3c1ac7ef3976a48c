// Hashing and bucket sizing of the library's hash maps. The iteration order
// of a map (bucket order, then newest first) is observable in the files the
// library writes, so these numbers are fixed.
#pragma once

#include <cstdint>

// h = h * 31 + c over the characters up to the terminator, each taken as a
// signed byte, in 32-bit arithmetic.
uint32_t CA_HashString(const char* text);
// The same over 16-bit units taken unsigned.
uint32_t CA_HashWString(const char16_t* text);

// Bucket count for n entries: P(k), the smallest prime above 2^k, where
// k = floor(log2 n), raised by one when P(k) < n, clamped to 4 ... 26.
// So 17 for 0 ... 17, 37 for 18, 131 for 100, never above 67108879.
int CA_HashTableSizeFor(int n);

// True when -tolerance <= a - b <= tolerance (the difference in float).
bool CA_FloatNear(float a, float b, float tolerance);
