// TriDES_hex and TriDES: DES (16-digit key) and two-key triple DES
// (32-digit key) in ECB mode over hexadecimal text or bytes.
#include "des.h"
#include "exports.h"
#include "frame.h"

#include <openssl/crypto.h>

#include <cstring>
#include <vector>

using namespace wel32;

namespace {

// Wipes a work buffer of key or data bytes when it goes.
struct Wiped {
  explicit Wiped(size_t n) : bytes(n) {}
  ~Wiped() {
    if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
  }
  std::vector<uint8_t> bytes;
};

}  // namespace

WEL32_API void TriDES_hex(int mode, const char* data, int textLength, const char* key, char* output) {
  if ((mode != 0 && mode != 1) || !data || !key || !output || textLength < 0) return;
  size_t keyChars = strnlen(key, 32);
  if (keyChars != 16 && keyChars < 32) return;  // nothing past the key text is read
  size_t length = static_cast<size_t>(textLength);
  if (length / 2 > kMaxDesData) return;
  bool encrypt = mode == 1;
  if (keyChars == 16) {
    Wiped k(8);
    if (!DecodeHex(key, 8, k.bytes.data())) return;
    if (length % 16 != 0) {  // not whole blocks: the output is all digits 0
      std::memset(output, '0', length);
      return;
    }
    Wiped in(length / 2), out(length / 2);
    if (!DecodeHex(data, in.bytes.size(), in.bytes.data()) ||
        !DesEcb(encrypt, k.bytes.data(), in.bytes.data(), in.bytes.size(), out.bytes.data())) {
      std::memset(output, '0', length);
      return;
    }
    EncodeHex(out.bytes.data(), out.bytes.size(), output);
    return;
  }
  Wiped k(16);
  if (!DecodeHex(key, 16, k.bytes.data())) return;
  size_t bytes = (length / 16) * 8;  // a rest short of a block is dropped
  Wiped in(bytes), out(bytes);
  if (!DecodeHex(data, bytes, in.bytes.data()) ||
      !TripleDesEcb(encrypt, k.bytes.data(), in.bytes.data(), bytes, out.bytes.data()))
    return;
  EncodeHex(out.bytes.data(), bytes, output);
}

WEL32_API void TriDES(int mode, const unsigned char* data, int length, const unsigned char* key,
                      unsigned char* output) {
  if ((mode != 0 && mode != 1) || !data || !key || !output || length < 0 || length % 8 != 0) return;
  if (static_cast<size_t>(length) > kMaxDesData) return;
  Wiped out(static_cast<size_t>(length));
  if (!TripleDesEcb(mode == 1, key, data, out.bytes.size(), out.bytes.data())) return;
  if (length) std::memcpy(output, out.bytes.data(), out.bytes.size());
}
