// Opening an ISO 9564 format 0 PIN block once it is decrypted.
#pragma once

#include <cstddef>
#include <cstdint>

namespace wel32 {

// `block` (8 bytes) xor the account field (0000 and the 12 account digits)
// gives 0L, the L PIN digits and F fill. Writes the digits to `out`: six
// for a six-digit PIN, else the L digits and a zero byte, never more than
// six bytes. False for a control nibble other than 0, a length outside
// 4-6, a digit that is no decimal digit, or an account that is not 12
// decimal digits.
bool OpenPinBlock(const uint8_t block[8], const char* account12, char out[6]);

}  // namespace wel32
