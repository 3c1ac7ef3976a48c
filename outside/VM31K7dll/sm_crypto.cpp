/*
 * Makes SM2 key pairs, encrypts and decrypts with them and takes SM3 digests, all through
 * OpenSSL's EVP calls. Keys, cipher texts and digests go in and out as hex, while plain text stays
 * raw bytes. Both cipher directions build an EVP key with MakeKey first; decryption works out the
 * public point from the private number before that. No state is kept between calls, and a caller's
 * output strings are written only once every step has succeeded.
 */
#include "sm_crypto.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/param_build.h>

#include <memory>
#include <vector>

namespace vm31k7 {
namespace {

// The free function is a template argument, so the deleter holds no data and the early returns
// below release whatever was made so far.
template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using PKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using PKeyCtx = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using Big = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;
using Group = std::unique_ptr<EC_GROUP, Deleter<EC_GROUP, EC_GROUP_free>>;
using Point = std::unique_ptr<EC_POINT, Deleter<EC_POINT, EC_POINT_free>>;
using ParamBld = std::unique_ptr<OSSL_PARAM_BLD, Deleter<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using Params = std::unique_ptr<OSSL_PARAM, Deleter<OSSL_PARAM, OSSL_PARAM_free>>;

std::string ToHex(const unsigned char* p, size_t n) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out;
}

// Takes either letter case and refuses an odd length. An empty string succeeds with no bytes, so
// callers check lengths themselves. After a bad digit `out` holds the bytes decoded before it.
bool FromHex(const std::string& hex, std::vector<unsigned char>* out) {
  if (hex.size() % 2) return false;
  out->clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    unsigned v = 0;
    for (int k = 0; k < 2; ++k) {
      char c = hex[i + k];
      int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
      if (d < 0) return false;
      v = v * 16 + static_cast<unsigned>(d);
    }
    out->push_back(static_cast<unsigned char>(v));
  }
  return true;
}

// An SM2 key from its parts: `pub` is the uncompressed point (04 x y).
PKey MakeKey(const BIGNUM* priv, const std::vector<unsigned char>& pub) {
  // The builder may keep only pointers to what is pushed, so `priv` and `pub` must stay alive
  // until OSSL_PARAM_BLD_to_param has run.
  ParamBld bld(OSSL_PARAM_BLD_new());
  if (!bld || !OSSL_PARAM_BLD_push_utf8_string(bld.get(), OSSL_PKEY_PARAM_GROUP_NAME, "SM2", 0) ||
      !OSSL_PARAM_BLD_push_octet_string(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, pub.data(), pub.size()))
    return nullptr;
  // Without a private number the result is a public-only key: enough for Sm2Encrypt, not for
  // decryption.
  if (priv && !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_PRIV_KEY, priv)) return nullptr;
  Params params(OSSL_PARAM_BLD_to_param(bld.get()));
  PKeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "SM2", nullptr));
  EVP_PKEY* key = nullptr;
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0 ||
      EVP_PKEY_fromdata(ctx.get(), &key, priv ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params.get()) <= 0)
    return nullptr;
  return PKey(key);
}

}  // namespace

bool MakeSm2KeyPair(std::string* privateHex, std::string* publicHex) {
  PKey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "SM2"));
  if (!key) return false;
  BIGNUM* priv = nullptr;
  unsigned char pub[65];
  size_t pubLen = 0;
  if (!EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_PRIV_KEY, &priv)) return false;
  // OpenSSL allocated this number because `priv` was null; owning it here frees it on every return
  // below.
  Big privOwned(priv);
  unsigned char privBytes[32];
  // Padding to 32 bytes keeps leading zeros, so the text has the 64 digits Sm2Decrypt insists on.
  // The public key must be the 65-byte uncompressed point, whose leading 04 is left out of the
  // hex.
  if (BN_bn2binpad(priv, privBytes, sizeof privBytes) != 32 ||
      !EVP_PKEY_get_octet_string_param(key.get(), OSSL_PKEY_PARAM_PUB_KEY, pub, sizeof pub, &pubLen) ||
      pubLen != 65)
    return false;
  *privateHex = ToHex(privBytes, 32);
  *publicHex = ToHex(pub + 1, 64);
  return true;
}

bool Sm2Decrypt(const std::string& privateHex, const std::string& cipherHex, std::string* plain) {
  std::vector<unsigned char> privBytes, cipher;
  if (privateHex.size() != 64 || !FromHex(privateHex, &privBytes) || !FromHex(cipherHex, &cipher) ||
      cipher.empty())
    return false;
  Big priv(BN_bin2bn(privBytes.data(), 32, nullptr));
  Group group(EC_GROUP_new_by_curve_name(NID_sm2));
  if (!priv || !group) return false;
  Point point(EC_POINT_new(group.get()));
  // The public point is the private number times the curve's generator. A private key of zero
  // gives the point at infinity, which encodes to one byte and so fails the 65-byte check below.
  if (!point || !EC_POINT_mul(group.get(), point.get(), priv.get(), nullptr, nullptr, nullptr)) return false;
  std::vector<unsigned char> pub(65);
  if (EC_POINT_point2oct(group.get(), point.get(), POINT_CONVERSION_UNCOMPRESSED, pub.data(), pub.size(),
                         nullptr) != 65)
    return false;
  PKey key = MakeKey(priv.get(), pub);
  if (!key) return false;
  PKeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  size_t n = 0;
  // This first call, with no output buffer, only asks how much room is needed; the second call
  // puts the real length into `n`.
  if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) <= 0 ||
      EVP_PKEY_decrypt(ctx.get(), nullptr, &n, cipher.data(), cipher.size()) <= 0)
    return false;
  std::vector<unsigned char> out(n);
  if (EVP_PKEY_decrypt(ctx.get(), out.data(), &n, cipher.data(), cipher.size()) <= 0) return false;
  plain->assign(reinterpret_cast<const char*>(out.data()), n);
  return true;
}

bool Sm2Encrypt(const std::string& publicHex, const std::string& plain, std::string* cipherHex) {
  std::vector<unsigned char> pub;
  if (publicHex.size() != 128 || !FromHex(publicHex, &pub)) return false;
  // Puts back the 04 mark that MakeSm2KeyPair dropped: 128 digits are 64 bytes, 65 with the mark.
  pub.insert(pub.begin(), 0x04);
  PKey key = MakeKey(nullptr, pub);
  if (!key) return false;
  PKeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  size_t n = 0;
  const auto* in = reinterpret_cast<const unsigned char*>(plain.data());
  if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) <= 0 || EVP_PKEY_encrypt(ctx.get(), nullptr, &n, in, plain.size()) <= 0)
    return false;
  // `n` is an upper bound here. DER integers vary in length, so the hex is made from the `n` the
  // second call sets, not from the buffer's size.
  std::vector<unsigned char> out(n);
  if (EVP_PKEY_encrypt(ctx.get(), out.data(), &n, in, plain.size()) <= 0) return false;
  *cipherHex = ToHex(out.data(), n);
  return true;
}

std::string Sm3Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  // Empty text still hashes to 32 bytes (64 digits), so an empty result means failure.
  if (!EVP_Digest(text.data(), text.size(), digest, &n, EVP_sm3(), nullptr)) return {};
  return ToHex(digest, n);
}

}  // namespace vm31k7
