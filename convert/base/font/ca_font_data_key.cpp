/*
 * Builds a text key for a block of font data by joining its size, a wrapping word sum and a hex
 * digest.
 */
#include "base/font/ca_font_data_key.h"

#include <openssl/evp.h>

#include "base/ca_little_endian.h"

uint32_t CA_FontWordSum(const uint8_t* data, int size) {
  uint32_t sum = 0;
  if (!data) return 0;
  for (int i = 0; i + 4 <= size; i += 4) sum += CA_GetLE32(data + i);
  return sum;
}

CCA_String CA_FontDataKey(const uint8_t* data, int size) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestSize = 0;
  // Null data, a negative size or a failed digest leaves the last part empty, so the key ends at
  // its final colon.
  if (!data || size < 0 || !EVP_Digest(data, static_cast<size_t>(size), digest, &digestSize, EVP_sha256(), nullptr))
    digestSize = 0;
  CCA_String key;
  key.Format("data:%d:%08x:", size, CA_FontWordSum(data, size));
  static const char kHex[] = "0123456789abcdef";
  for (unsigned i = 0; i < digestSize; ++i) {
    const char pair[3] = {kHex[digest[i] >> 4], kHex[digest[i] & 15], 0};
    key += pair;
  }
  return key;
}
