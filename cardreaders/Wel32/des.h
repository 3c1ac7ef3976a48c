// DES and two-key triple DES in ECB mode over OpenSSL's default provider
// (DES-EDE-ECB; single DES is the same cipher with K1 = K2).
#pragma once

#include <cstddef>
#include <cstdint>

namespace wel32 {

// The work buffers bound the data of one call.
constexpr size_t kMaxDesData = 524800;

// Encrypts (`encrypt`) or decrypts `length` bytes (a multiple of 8) in
// place-free ECB with the 16-byte key K1 || K2; false on any failure.
bool TripleDesEcb(bool encrypt, const uint8_t key[16], const uint8_t* in, size_t length, uint8_t* out);

// Single DES: the 8-byte key as K1 = K2.
bool DesEcb(bool encrypt, const uint8_t key[8], const uint8_t* in, size_t length, uint8_t* out);

}  // namespace wel32
