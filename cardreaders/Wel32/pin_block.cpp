/*
 * Recovers the PIN digits from a decrypted block by undoing the account XOR, and writes to the
 * caller's buffer only after every check has passed.
 */
#include "pin_block.h"

namespace wel32 {

bool OpenPinBlock(const uint8_t block[8], const char* account12, char out[6]) {
  uint8_t account[8] = {0};
  for (int i = 0; i < 12; ++i) {
    char c = account12[i];
    if (c < '0' || c > '9') return false;
    // Even i fills the high nibble and odd i the low one, from byte 2 on: account digits 1 and 2
    // become 0x12.
    account[2 + i / 2] |= static_cast<uint8_t>((c - '0') << (i % 2 ? 0 : 4));
  }
  uint8_t plain[8];
  for (int i = 0; i < 8; ++i) plain[i] = block[i] ^ account[i];
  int length = plain[0] & 0x0F;
  if ((plain[0] >> 4) != 0 || length < 4 || length > 6) return false;
  char digits[6];
  for (int i = 0; i < length; ++i) {
    int nibble = (plain[1 + i / 2] >> (i % 2 ? 0 : 4)) & 0x0F;
    if (nibble > 9) return false;
    digits[i] = static_cast<char>('0' + nibble);
  }
  for (int i = 0; i < length; ++i) out[i] = digits[i];
  if (length < 6) out[length] = '\0';
  return true;
}

}  // namespace wel32
