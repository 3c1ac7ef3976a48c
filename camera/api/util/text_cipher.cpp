// CStringAndFilePro: the TEA text cipher with hexadecimal cipher text.
#include "StringAndFilePro.h"

#include "api/util/tea.h"

#include <cstdint>

namespace {

// The lowest byte comes first whatever the machine's byte order: 01 02 03 04 reads as 0x04030201.
// WriteWord is the exact inverse, and both directions of the cipher rely on that.
uint32_t ReadWord(const unsigned char* b) {
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
}

void WriteWord(uint32_t w, unsigned char* b) {
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(w >> (8 * i));
}

}  // namespace

// Each 8-byte block is enciphered on its own and written as 16 hex digits without a terminator.
// outputLength is the capacity on entry and the written length on success; a refused call leaves
// it alone. The output must not start at data, since the first block's digits would overwrite
// bytes 8 to 15 before they are read.
bool CStringAndFilePro::EncryptString(const unsigned char* data, unsigned int length, const char* key,
                                      unsigned char* output, unsigned int& outputLength) {
  if (!key || (length && (!data || !output))) return false;
  // Rounds up without adding to length, which could wrap near the 32-bit limit. Nine bytes make 2
  // blocks and 32 digits.
  uint64_t blocks = length / 8 + (length % 8 ? 1 : 0);
  if (16 * blocks > outputLength) return false;
  mvcam::tea::Key k = mvcam::tea::ParseKey(key);
  static const char kHex[] = "0123456789ABCDEF";
  for (uint64_t b = 0; b < blocks; ++b) {
    // Starts from zeros so that a short last block is padded: with 9 bytes, the second block holds
    // data[8] and seven zeros.
    unsigned char block[8] = {};
    for (unsigned i = 0; i < 8 && b * 8 + i < length; ++i) block[i] = data[b * 8 + i];
    uint32_t y = ReadWord(block), z = ReadWord(block + 4);
    mvcam::tea::Encipher(y, z, k);
    WriteWord(y, block);
    WriteWord(z, block + 4);
    for (int i = 0; i < 8; ++i) {
      output[b * 16 + 2 * i] = static_cast<unsigned char>(kHex[block[i] >> 4]);
      output[b * 16 + 2 * i + 1] = static_cast<unsigned char>(kHex[block[i] & 15]);
    }
  }
  outputLength = static_cast<unsigned int>(16 * blocks);
  return true;
}

bool CStringAndFilePro::DecryptString(const unsigned char* cipherText, unsigned int length, const char* key,
                                      unsigned char* output, unsigned int& outputLength) {
  // Below 16 digits there is no whole block, so null pointers are accepted and the result is
  // empty.
  if (!key || (length >= 16 && (!cipherText || !output))) return false;
  uint64_t blocks = length / 16;  // a last, incomplete group is ignored
  if (8 * blocks > outputLength) return false;
  mvcam::tea::Key k = mvcam::tea::ParseKey(key);
  for (uint64_t b = 0; b < blocks; ++b) {
    unsigned char block[8];
    const unsigned char* hex = cipherText + b * 16;
    for (int i = 0; i < 8; ++i)
      block[i] = static_cast<unsigned char>(mvcam::tea::HexDigit(static_cast<char>(hex[2 * i])) * 16 +
                                            mvcam::tea::HexDigit(static_cast<char>(hex[2 * i + 1])));
    uint32_t y = ReadWord(block), z = ReadWord(block + 4);
    mvcam::tea::Decipher(y, z, k);
    WriteWord(y, output + b * 8);
    WriteWord(z, output + b * 8 + 4);
  }
  // Padding is not removed: a 9-byte text comes back as 16 bytes, the last seven zero.
  outputLength = static_cast<unsigned int>(8 * blocks);
  return true;
}
