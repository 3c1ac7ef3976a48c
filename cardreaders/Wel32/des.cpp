/*
 * Runs DES work through one OpenSSL routine: DesEcb doubles its key and calls TripleDesEcb, which
 * fetches the cipher, processes the whole input in one update and frees everything on each return
 * path.
 */
#include "des.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>

namespace wel32 {

namespace {

struct CipherFree {
  void operator()(EVP_CIPHER* c) const { EVP_CIPHER_free(c); }
};
struct ContextFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

}  // namespace

bool TripleDesEcb(bool encrypt, const uint8_t key[16], const uint8_t* in, size_t length, uint8_t* out) {
  // The bound also keeps the later cast to int in range.
  if (length % 8 != 0 || length > kMaxDesData) return false;
  if (length == 0) return true;
  std::unique_ptr<EVP_CIPHER, CipherFree> cipher(EVP_CIPHER_fetch(nullptr, "DES-EDE-ECB", nullptr));
  std::unique_ptr<EVP_CIPHER_CTX, ContextFree> ctx(EVP_CIPHER_CTX_new());
  if (!cipher || !ctx) return false;
  if (EVP_CipherInit_ex2(ctx.get(), cipher.get(), key, nullptr, encrypt ? 1 : 0, nullptr) != 1) return false;
  // With padding on, encryption would add a block and write past `length` bytes of `out`.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  int written = 0, tail = 0;
  if (EVP_CipherUpdate(ctx.get(), out, &written, in, static_cast<int>(length)) != 1) return false;
  if (EVP_CipherFinal_ex(ctx.get(), out + written, &tail) != 1) return false;
  return static_cast<size_t>(written + tail) == length;
}

bool DesEcb(bool encrypt, const uint8_t key[8], const uint8_t* in, size_t length, uint8_t* out) {
  uint8_t both[16];
  std::memcpy(both, key, 8);
  std::memcpy(both + 8, key, 8);
  bool ok = TripleDesEcb(encrypt, both, in, length, out);
  // Runs on failure too; unlike a plain memset, it is not optimised away.
  OPENSSL_cleanse(both, sizeof both);
  return ok;
}

}  // namespace wel32
